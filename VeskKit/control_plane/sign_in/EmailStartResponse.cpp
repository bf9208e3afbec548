#include "VeskKit/control_plane/sign_in/EmailStartResponse.hpp"

namespace vesk::platform::json {

EmailStartResponse Coding<EmailStartResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  EmailStartResponse response;
  response.requestID = c.decode<std::string>("request_id");
  response.expiresAt = c.decode<Date>("expires_at");
  return response;
}

}  // namespace vesk::platform::json
