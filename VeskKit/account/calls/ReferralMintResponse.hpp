#pragma once

// A referral code just minted for the account, with when it stops working.
//
// JSON form: "id" and "code" (text) and "expires_at" (a date by the
// decoder's rule), all required. Read only.

#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct ReferralMintResponse {
  std::string id;
  std::string code;
  Date expiresAt;

  friend bool operator==(const ReferralMintResponse&, const ReferralMintResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<ReferralMintResponse> {
  static ReferralMintResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
