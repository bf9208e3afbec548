#include "VeskKit/control_plane/session/SessionRevokeRequest.hpp"

namespace vesk {

std::string SessionRevokeRequest::description() const {
  return "SessionRevokeRequest(refreshToken: " + std::string(platform::redacted) + ", reason: " + reason + ")";
}

platform::Mirror SessionRevokeRequest::customMirror() const {
  return {platform::Mirror::DisplayStyle::structure,
          {{"refreshToken", std::string(platform::redacted)}, {"reason", reason}}};
}

std::ostream& operator<<(std::ostream& out, const SessionRevokeRequest& request) {
  return out << request.description();
}

}  // namespace vesk

namespace vesk::platform::json {

SessionRevokeRequest Coding<SessionRevokeRequest>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  SessionRevokeRequest request;
  request.refreshToken = c.decode<std::string>("refresh_token");
  request.reason = c.decode<std::string>("reason");
  return request;
}

Value Coding<SessionRevokeRequest>::encode(const SessionRevokeRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("refresh_token", request.refreshToken);
  c.encode("reason", request.reason);
  return c.take();
}

}  // namespace vesk::platform::json
