#include "VeskKit/control_plane/session/SessionRevokeResponse.hpp"

namespace vesk::platform::json {

SessionRevokeResponse Coding<SessionRevokeResponse>::decode(const Decoder& d) {
  SessionRevokeResponse response;
  response.status = d.keyed().decode<std::string>("status");
  return response;
}

Value Coding<SessionRevokeResponse>::encode(const SessionRevokeResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("status", response.status);
  return c.take();
}

}  // namespace vesk::platform::json
