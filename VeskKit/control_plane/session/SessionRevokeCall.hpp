#pragma once

// The revoke call of the control-plane client: asks the control plane to
// revoke a refresh token, so that it stops working at the service.
//
// POST "/v1/auth/revoke" with the SessionRevokeRequest as its JSON body,
// through the client's signed pipeline with the caller's bearer token, key,
// nonce and signing time unchanged (the pipeline makes its own nonce and
// clock-skew resends). Blocks on the network: run it through `background`.

#include <cstdint>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/session/SessionRevokeReason.hpp"
#include "VeskKit/control_plane/session/SessionRevokeStatus.hpp"

namespace vesk {

inline constexpr std::string_view sessionRevokePath = "/v1/auth/revoke";

// An empty refresh token throws ControlPlaneError::unexpectedStatus(400) and
// sends nothing. A status outside 200...299 throws unexpectedStatus with it;
// a 2xx body is read as SessionRevokeResponse, and one that does not read is
// no failure: unrecognised with the empty word. Whatever the pipeline
// throws passes through.
SessionRevokeStatus revokeSession(const ControlPlaneClient& client, const std::string& refreshToken,
                                  SessionRevokeReason reason, const std::string& bearer, const DeviceKey& key,
                                  std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
