#include "VeskKit/control_plane/sign_in/SocialSignInRequest.hpp"

namespace vesk::platform::json {

Value Coding<SocialSignInRequest>::encode(const SocialSignInRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("provider", request.provider);
  c.encode("id_token", request.idToken);
  c.encode("nonce", request.nonce);
  return c.take();
}

}  // namespace vesk::platform::json
