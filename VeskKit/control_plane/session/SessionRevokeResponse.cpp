#include "VeskKit/control_plane/session/SessionRevokeResponse.hpp"

namespace vesk::platform::json {

SessionRevokeResponse Coding<SessionRevokeResponse>::decode(const Decoder& d) {
  SessionRevokeResponse response;
  response.status = d.keyed().decode<std::string>("status");
  return response;
}

}  // namespace vesk::platform::json
