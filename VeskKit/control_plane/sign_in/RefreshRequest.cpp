/*
 * Writes the refresh call's body, an object whose single member is the refresh token.
 */
#include "VeskKit/control_plane/sign_in/RefreshRequest.hpp"

namespace vesk::platform::json {

Value Coding<RefreshRequest>::encode(const RefreshRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("refresh_token", request.refreshToken);
  return c.take();
}

}  // namespace vesk::platform::json
