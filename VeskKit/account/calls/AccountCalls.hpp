#pragma once

// The account calls of the control-plane client: the account document, the
// update wall taken from it, the deletion preview, deleting the account,
// the ad-block switch, and the public service statistics.
//
// The signed calls hand the client's signed pipeline their method, path,
// body, the content type "application/json" and the caller's bearer token,
// device key, nonce and signing time unchanged. Whatever the pipeline throws
// is thrown on; a status outside 200 to 299 throws
// ControlPlaneError::unexpectedStatus without reading the body; a 2xx body
// that does not decode throws the decoder's error. Nothing is refreshed or
// retried here beyond the pipeline's own resends: a caller that wants one
// refresh after a 401 goes through the authenticated wrapper. Every call
// blocks on the network (run it through `background`), keeps no state and
// may run concurrently with any other.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "VeskKit/account/calls/GlobalStatsResponse.hpp"
#include "VeskKit/account/document/DeletionPreview.hpp"
#include "VeskKit/account/document/MeResponse.hpp"
#include "VeskKit/account/document/SettingsView.hpp"
#include "VeskKit/account/updates/UpdateWallState.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/tunnel_config/provider/TunnelLadderHint.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

// GET "/v1/me". After the document has decoded, its ladder goes to
// TunnelLadderHint::shared() stamped with the device's own time (never the
// server clock); a failed call leaves the hint alone.
MeResponse me(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
              std::string_view nonce, std::int64_t unixSeconds);
// The same, recording into `hint` at the time `now` gives after the decode.
MeResponse me(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
              std::string_view nonce, std::int64_t unixSeconds, TunnelLadderHint& hint, const std::function<Date()>& now);

// me() in full, ladder step included, then the wall for `ownVersionName`:
// blocking(openAppStore) when both it and the minimum supported name of
// APPLE_COMPONENT_ID read as version triples and the own one is lower;
// hidden otherwise, missing or unreadable versions included.
UpdateWallState updateWall(const ControlPlaneClient& client, std::string_view ownVersionName,
                           const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                           std::int64_t unixSeconds);

// GET "/v1/me/deletion-preview".
DeletionPreview deletionPreview(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
                                std::string_view nonce, std::int64_t unixSeconds);

// DELETE "/v1/me". Any 2xx is done; its body is never read.
void deleteAccount(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
                   std::string_view nonce, std::int64_t unixSeconds);

// PUT "/v1/me/settings" with {"dns_ad_block_enabled": enabled} and nothing
// else; the settings the answer holds.
SettingsView updateAdBlock(const ControlPlaneClient& client, bool enabled, const std::string& bearer,
                           const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds);

// GET "/v1/stats/global", unsigned: "X-Vesk-Client" set to `clientTag` as
// given and no other header of the pipeline's. The answer feeds neither the
// server clock nor the nonce store.
GlobalStatsResponse publicGlobalStats(const ControlPlaneClient& client, std::string_view clientTag);

}  // namespace vesk
