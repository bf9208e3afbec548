#include "VeskKit/account/calls/ReferralSummary.hpp"

namespace vesk::platform::json {

ReferralSummary Coding<ReferralSummary>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  ReferralSummary summary;
  summary.code = c.decodeIfPresent<std::string>("code");
  summary.inviteURL = c.decodeIfPresent<std::string>("invite_url");
  summary.friendsJoined = c.decode<std::int64_t>("friends_joined");
  summary.daysEarned = c.decode<std::int64_t>("days_earned");
  summary.daysPending = c.decode<std::int64_t>("days_pending");
  return summary;
}

}  // namespace vesk::platform::json
