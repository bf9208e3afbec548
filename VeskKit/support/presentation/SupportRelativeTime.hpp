#pragma once

// How long ago a message was written, counted in elapsed time only: "now"
// under two minutes (and for any date in the future), "today" under 24
// hours, "yesterday" under 48, then so many days, weeks or months ago.

#include <cstdint>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

// A text key, or a plural text key with the count to format it with.
class SupportTimeLabel {
 public:
  enum class Kind { key, plural };

  static SupportTimeLabel key(VeskStringKey key) { return SupportTimeLabel(Kind::key, key, 0); }
  static SupportTimeLabel plural(VeskStringKey key, std::int64_t count) {
    return SupportTimeLabel(Kind::plural, key, count);
  }

  Kind kind() const { return kind_; }
  VeskStringKey keyValue() const { return key_; }
  // Meaningful for `plural` only.
  std::int64_t count() const { return count_; }

  friend bool operator==(const SupportTimeLabel& a, const SupportTimeLabel& b) {
    return a.kind_ == b.kind_ && a.key_ == b.key_ && (a.kind_ == Kind::key || a.count_ == b.count_);
  }

 private:
  SupportTimeLabel(Kind kind, VeskStringKey key, std::int64_t count) : kind_(kind), key_(key), count_(count) {}

  Kind kind_;
  VeskStringKey key_;
  std::int64_t count_;
};

struct SupportRelativeTime {
  SupportRelativeTime() = delete;

  // By the seconds from `date` to `now`: under 120 (negative included)
  // "tickets_time_now"; under 86 400 "devices_last_active_today"; under
  // 172 800 "devices_last_active_yesterday"; else, with whole days
  // (truncated), days ago under 7, weeks ago (days / 7) under 30, months
  // ago (days / 30) beyond. Elapsed times that are not a number read as
  // "now"; days beyond the 64-bit range count as the largest 64-bit value.
  static SupportTimeLabel label(Date date, Date now);
};

}  // namespace vesk
