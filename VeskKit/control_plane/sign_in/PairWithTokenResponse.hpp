#pragma once

// The control plane's answer to the pair-with-token call. It confirms the
// call; the session itself comes from the wait-for-pairing long poll.
//
// JSON form: "user_id", "device_id", "nonce", "paired_at", every one required
// (a missing member, a null or another JSON type fails the whole answer);
// other members are ignored.

#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct PairWithTokenResponse {
  std::string userID;
  std::string deviceID;
  std::string nonce;
  Date pairedAt;

  friend bool operator==(const PairWithTokenResponse&, const PairWithTokenResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<PairWithTokenResponse> {
  static PairWithTokenResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
