#include "VeskKit/control_plane/session/SessionRevokeCall.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/session/SessionRevokeRequest.hpp"
#include "VeskKit/control_plane/session/SessionRevokeResponse.hpp"

namespace vesk {

SessionRevokeStatus revokeSession(const ControlPlaneClient& client, const std::string& refreshToken,
                                  SessionRevokeReason reason, const std::string& bearer, const DeviceKey& key,
                                  std::string_view nonce, std::int64_t unixSeconds) {
  if (refreshToken.empty()) throw ControlPlaneError::unexpectedStatus(400);
  const platform::HTTPResponse response =
      ControlPlaneCall::signedSend(client, sessionRevokePath, "POST", SessionRevokeRequest(refreshToken, reason),
                                   {bearer, key, std::string(nonce), unixSeconds});
  ControlPlaneCall::requireSuccess(response);
  try {
    return ControlPlaneCall::decode<SessionRevokeResponse>(response).outcome();
  } catch (const platform::json::DecodingError&) {
    return SessionRevokeStatus::unrecognised("");
  }
}

}  // namespace vesk
