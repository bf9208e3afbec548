#include "VeskKit/control_plane/sign_in/EmailVerifyRequest.hpp"

namespace vesk::platform::json {

Value Coding<EmailVerifyRequest>::encode(const EmailVerifyRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("request_id", request.requestID);
  c.encode("code", request.code);
  return c.take();
}

}  // namespace vesk::platform::json
