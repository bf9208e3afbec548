#pragma once

// The Gregorian calendar in one time zone, for telling which day a date
// falls on. Built over ICU; values are immutable and safe to share between
// threads (the zone is only read; a question that needs a calendar object
// works on one of its own).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "platform/core/Date.hpp"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace vesk::platform {

class Calendar {
 public:
  // The calendar in the system's time zone (TZ, else the host's zone), read
  // when called.
  static Calendar current();
  // The calendar in the zone of that IANA id ("Europe/Berlin", "UTC");
  // none for an id ICU does not know or cannot take (longer than its 32-bit
  // lengths).
  static std::optional<Calendar> inTimeZone(std::string_view zoneID);

  // The zone's IANA id.
  std::string timeZoneID() const;

  // True when both dates fall on the same day in this zone; false when
  // either cannot be placed in the calendar (not finite, or outside the
  // years it holds).
  bool isDateInSameDay(Date a, Date b) const;

  // The date `days` calendar days after `date` (before it when negative),
  // at the same wall-clock time where the zone allows; none when it cannot
  // be formed.
  std::optional<Date> date(int byAddingDays, Date to) const;

 private:
  explicit Calendar(std::shared_ptr<const icu::TimeZone> zone) : zone_(std::move(zone)) {}

  std::shared_ptr<const icu::TimeZone> zone_;
};

}  // namespace vesk::platform
