#pragma once

// The referral calls of the control-plane client: mint a code, read the
// summary of what referring earned.
//
// Both hand the client's signed pipeline their method, path, no body, the
// content type "application/json" and the caller's bearer token, device key,
// nonce and signing time unchanged; every failure is a result, and they
// throw only what passes through (platform::passesThrough): a
// CancellationError when their task is cancelled, and programming errors.
// A failure the pipeline throws gives unreachable (offline is not told
// apart), 401 signedOut, any other status outside 200 to 299 refused
// without reading the body, and a 2xx body that does not decode refused. A
// 401 is a value, so the authenticated wrapper never refreshes for these
// calls. Every call blocks on the network (run it through `background`),
// keeps no state and may run concurrently with any other.

#include <cstdint>
#include <string>
#include <string_view>

#include "VeskKit/account/calls/ReferralFailure.hpp"
#include "VeskKit/account/calls/ReferralMintResponse.hpp"
#include "VeskKit/account/calls/ReferralSummary.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/core/Expected.hpp"

namespace vesk {

// POST "/v1/me/referrals".
Expected<ReferralMintResponse, ReferralFailure> mintReferral(const ControlPlaneClient& client,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds);

// GET "/v1/me/referrals/summary".
Expected<ReferralSummary, ReferralFailure> referralSummary(const ControlPlaneClient& client,
                                                           const std::string& bearer, const DeviceKey& key,
                                                           std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
