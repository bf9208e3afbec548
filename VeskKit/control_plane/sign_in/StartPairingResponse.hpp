#pragma once

// The control plane's answer to the start-pairing call.
//
// JSON form: "nonce", "pairing_code", "expires_at", every one required (a
// missing member, a null or another JSON type fails the whole answer); other
// members are ignored.

#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct StartPairingResponse {
  // The key of this pairing's wait-for-pairing long poll.
  std::string nonce;
  // Sent back in the pair-with-token call, or shown for approval on another
  // device.
  std::string pairingCode;
  // When the pairing expires, as the server says.
  Date expiresAt;

  friend bool operator==(const StartPairingResponse&, const StartPairingResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<StartPairingResponse> {
  static StartPairingResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
