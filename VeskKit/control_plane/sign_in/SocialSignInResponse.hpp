#pragma once

// The control plane's answer to the social and the Telegram sign-in calls.
//
// JSON form: "verification_token", "expires_at", every one required (a missing
// member, a null or another JSON type fails the whole answer); other members
// are ignored.

#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct SocialSignInResponse {
  // Proof of the verified identity, exchanged for a device session by the
  // start-pairing and pair-with-token calls.
  std::string verificationToken;
  // When the verification token expires, as the server says.
  Date expiresAt;

  friend bool operator==(const SocialSignInResponse&, const SocialSignInResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SocialSignInResponse> {
  static SocialSignInResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
