#pragma once

// The body of the social sign-in call ("POST /v1/auth/social"): an identity
// token from Apple or Google.
//
// JSON form, written in this order: "provider", "id_token", "nonce".

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct SocialSignInRequest {
  // A SocialProvider word.
  std::string provider;
  // The identity token the provider issued.
  std::string idToken;
  // The nonce the identity token was requested with.
  std::string nonce;

  friend bool operator==(const SocialSignInRequest&, const SocialSignInRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SocialSignInRequest> {
  static Value encode(const SocialSignInRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
