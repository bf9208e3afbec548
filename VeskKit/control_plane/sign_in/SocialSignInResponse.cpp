#include "VeskKit/control_plane/sign_in/SocialSignInResponse.hpp"

namespace vesk::platform::json {

SocialSignInResponse Coding<SocialSignInResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  SocialSignInResponse response;
  response.verificationToken = c.decode<std::string>("verification_token");
  response.expiresAt = c.decode<Date>("expires_at");
  return response;
}

}  // namespace vesk::platform::json
