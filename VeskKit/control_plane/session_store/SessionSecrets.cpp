#include "VeskKit/control_plane/session_store/SessionSecrets.hpp"

#include <fmt/format.h>

namespace vesk {

std::string SessionSecrets::description() const {
  return fmt::format(
      "SessionSecrets(jwt: {0}, refreshToken: {0}, expiresAt: {1}, refreshExpiresAt: {2}, userID: {3}, deviceID: {4})",
      platform::redacted, expiresAt.description(), refreshExpiresAt.description(), userID, deviceID);
}

platform::Mirror SessionSecrets::customMirror() const {
  const std::string hidden(platform::redacted);
  return {platform::Mirror::DisplayStyle::structure,
          {{"jwt", hidden},
           {"refreshToken", hidden},
           {"expiresAt", expiresAt.description()},
           {"refreshExpiresAt", refreshExpiresAt.description()},
           {"userID", userID},
           {"deviceID", deviceID}}};
}

std::ostream& operator<<(std::ostream& out, const SessionSecrets& session) { return out << session.description(); }

}  // namespace vesk

namespace vesk::platform::json {

SessionSecrets Coding<SessionSecrets>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  SessionSecrets session;
  session.jwt = c.decode<std::string>("jwt");
  session.refreshToken = c.decode<std::string>("refresh_token");
  session.expiresAt = c.decode<Date>("expires_at");
  session.refreshExpiresAt = c.decode<Date>("refresh_expires_at");
  session.userID = c.decode<std::string>("user_id");
  session.deviceID = c.decode<std::string>("device_id");
  return session;
}

Value Coding<SessionSecrets>::encode(const SessionSecrets& session, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("jwt", session.jwt);
  c.encode("refresh_token", session.refreshToken);
  c.encode("expires_at", session.expiresAt);
  c.encode("refresh_expires_at", session.refreshExpiresAt);
  c.encode("user_id", session.userID);
  c.encode("device_id", session.deviceID);
  return c.take();
}

}  // namespace vesk::platform::json
