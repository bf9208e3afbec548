#pragma once

// What referring friends has earned the account: its code and invitation
// link when it has them, how many friends joined, and the days earned and
// still pending.
//
// JSON form: "code" and "invite_url" (text) may be missing or null;
// "friends_joined", "days_earned" and "days_pending" (64-bit integers)
// required. The invitation link is kept as the text received, not parsed.
// Read only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct ReferralSummary {
  std::optional<std::string> code;
  std::optional<std::string> inviteURL;
  std::int64_t friendsJoined = 0;
  std::int64_t daysEarned = 0;
  std::int64_t daysPending = 0;

  friend bool operator==(const ReferralSummary&, const ReferralSummary&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<ReferralSummary> {
  static ReferralSummary decode(const Decoder& d);
};

}  // namespace vesk::platform::json
