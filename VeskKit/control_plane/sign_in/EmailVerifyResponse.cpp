#include "VeskKit/control_plane/sign_in/EmailVerifyResponse.hpp"

namespace vesk::platform::json {

EmailVerifyResponse Coding<EmailVerifyResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  EmailVerifyResponse response;
  response.verificationToken = c.decode<std::string>("verification_token");
  response.expiresAt = c.decode<Date>("expires_at");
  return response;
}

}  // namespace vesk::platform::json
