#pragma once

// The label of a day separator in a thread: "today" or "yesterday" by the
// calendar, or the date itself for any other day (the app formats it).

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/core/Calendar.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

class SupportDayLabel {
 public:
  enum class Kind { key, date };

  static SupportDayLabel key(VeskStringKey key) { return SupportDayLabel(Kind::key, key, Date()); }
  static SupportDayLabel date(Date date) { return SupportDayLabel(Kind::date, VeskStringKey{}, date); }

  // "devices_last_active_today" when `date` is on now's day in the calendar,
  // "devices_last_active_yesterday" when on the day before (one calendar
  // day back from now); else the date, a later day and a date the calendar
  // cannot place included.
  SupportDayLabel(Date date, Date now, const platform::Calendar& calendar);

  Kind kind() const { return kind_; }
  // Meaningful for `key` only.
  VeskStringKey keyValue() const { return key_; }
  // Meaningful for `date` only.
  Date dateValue() const { return date_; }

  friend bool operator==(const SupportDayLabel& a, const SupportDayLabel& b) {
    if (a.kind_ != b.kind_) return false;
    return a.kind_ == Kind::key ? a.key_ == b.key_ : a.date_ == b.date_;
  }

 private:
  SupportDayLabel(Kind kind, VeskStringKey key, Date date) : kind_(kind), key_(key), date_(date) {}

  Kind kind_;
  VeskStringKey key_;
  Date date_;
};

}  // namespace vesk
