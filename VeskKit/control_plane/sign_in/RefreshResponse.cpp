/*
 * Reads the refresh answer; a member that fails to decode throws, so the caller gets the new
 * tokens and the server nonce together or not at all.
 */
#include "VeskKit/control_plane/sign_in/RefreshResponse.hpp"

namespace vesk::platform::json {

RefreshResponse Coding<RefreshResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  RefreshResponse response;
  response.jwt = c.decode<std::string>("jwt");
  response.refreshToken = c.decode<std::string>("refresh_token");
  response.expiresAt = c.decode<Date>("expires_at");
  response.dpopNonce = c.decode<std::string>("dpop_nonce");
  response.dpopNonceExpiresIn = c.decode<std::int64_t>("dpop_nonce_expires_in");
  return response;
}

}  // namespace vesk::platform::json
