#pragma once

// A typed JSON form of a successful wait-for-pairing answer, with its two
// expiries as dates (coded by the date rule of the coder in use). The
// sign-in flows never read the answer this way: they read it as a
// SignedPairingEnvelope, whose expiry stays the signed text.
//
// JSON form: all twelve members are required when read; written in the order
// "jwt", "signature", "refresh_token", "user_id", "device_id", "expires_at",
// "refresh_expires_at", "client_nonce", "device_public_key",
// "device_public_key_alg", "dpop_nonce", "dpop_nonce_expires_in".

#include <cstdint>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct WaitForPairingResponse {
  std::string jwt;
  std::string refreshToken;
  std::string userID;
  std::string deviceID;
  Date expiresAt;
  Date refreshExpiresAt;
  std::string clientNonce;
  std::string devicePublicKey;
  std::string devicePublicKeyAlg;
  std::string signature;
  std::string dpopNonce;
  std::int64_t dpopNonceExpiresIn = 0;

  friend bool operator==(const WaitForPairingResponse&, const WaitForPairingResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<WaitForPairingResponse> {
  static WaitForPairingResponse decode(const Decoder& d);
  static Value encode(const WaitForPairingResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
