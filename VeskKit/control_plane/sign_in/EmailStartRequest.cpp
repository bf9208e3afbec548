#include "VeskKit/control_plane/sign_in/EmailStartRequest.hpp"

namespace vesk::platform::json {

Value Coding<EmailStartRequest>::encode(const EmailStartRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("email", request.email);
  return c.take();
}

}  // namespace vesk::platform::json
