#include "VeskKit/support/presentation/SupportRelativeTime.hpp"

#include <cmath>
#include <limits>

namespace vesk {

SupportTimeLabel SupportRelativeTime::label(Date date, Date now) {
  const double elapsed = now.timeIntervalSince(date);
  // NaN compares false with everything, so it is taken first.
  if (std::isnan(elapsed) || elapsed < 120) return SupportTimeLabel::key(VeskStringKey::tickets_time_now);
  if (elapsed < 86400) return SupportTimeLabel::key(VeskStringKey::devices_last_active_today);
  if (elapsed < 172800) return SupportTimeLabel::key(VeskStringKey::devices_last_active_yesterday);

  // Dates come from answers, so the elapsed time may be beyond any integer:
  // 2^63 and above (infinity included) is clamped rather than converted.
  const double wholeDays = std::trunc(elapsed / 86400);
  const std::int64_t days = wholeDays >= 9223372036854775808.0 ? std::numeric_limits<std::int64_t>::max()
                                                                : static_cast<std::int64_t>(wholeDays);
  if (days < 7) return SupportTimeLabel::plural(VeskStringKey::devices_last_active_days_ago, days);
  if (days < 30) return SupportTimeLabel::plural(VeskStringKey::devices_last_active_weeks_ago, days / 7);
  return SupportTimeLabel::plural(VeskStringKey::devices_last_active_months_ago, days / 30);
}

}  // namespace vesk
