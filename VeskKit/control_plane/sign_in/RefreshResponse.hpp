#pragma once

// The control plane's answer to the refresh call: a new token pair and a
// server nonce for the next signature.
//
// JSON form: "jwt", "refresh_token", "expires_at", "dpop_nonce",
// "dpop_nonce_expires_in", every one required (a missing member, a null or
// another JSON type fails the whole answer); other members are ignored.

#include <cstdint>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct RefreshResponse {
  // The new access token.
  std::string jwt;
  // Replaces the refresh token that was sent.
  std::string refreshToken;
  // The expiry given with the new tokens; kept as the session's refresh
  // expiry.
  Date expiresAt;
  // A server nonce for the next request signature.
  std::string dpopNonce;
  // Its lifetime in seconds.
  std::int64_t dpopNonceExpiresIn = 0;

  friend bool operator==(const RefreshResponse&, const RefreshResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<RefreshResponse> {
  static RefreshResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
