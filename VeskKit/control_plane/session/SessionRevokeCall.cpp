#include "VeskKit/control_plane/session/SessionRevokeCall.hpp"

#include <optional>

#include "VeskKit/control_plane/session/SessionRevokeRequest.hpp"
#include "VeskKit/control_plane/session/SessionRevokeResponse.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {

SessionRevokeStatus revokeSession(const ControlPlaneClient& client, const std::string& refreshToken,
                                  SessionRevokeReason reason, const std::string& bearer, const DeviceKey& key,
                                  std::string_view nonce, std::int64_t unixSeconds) {
  if (refreshToken.empty()) throw ControlPlaneError::unexpectedStatus(400);
  const std::optional<platform::Bytes> body =
      platform::bytes(VeskJSON::encoder().encode(SessionRevokeRequest(refreshToken, reason)));
  const platform::HTTPResponse response =
      client.signedRequest(sessionRevokePath, "POST", body, "application/json", bearer, key, nonce, unixSeconds);
  if (response.statusCode < 200 || response.statusCode > 299) {
    throw ControlPlaneError::unexpectedStatus(static_cast<int>(response.statusCode));
  }
  try {
    return VeskJSON::decoder().decode<SessionRevokeResponse>(platform::string(response.body)).outcome();
  } catch (const platform::json::DecodingError&) {
    return SessionRevokeStatus::unrecognised("");
  }
}

}  // namespace vesk
