#include "VeskKit/support/presentation/SupportDayLabel.hpp"

namespace vesk {

SupportDayLabel::SupportDayLabel(Date date, Date now, const platform::Calendar& calendar)
    : SupportDayLabel(Kind::date, VeskStringKey{}, date) {
  if (calendar.isDateInSameDay(date, now)) {
    *this = key(VeskStringKey::devices_last_active_today);
    return;
  }
  const std::optional<Date> yesterday = calendar.date(-1, now);
  if (yesterday && calendar.isDateInSameDay(date, *yesterday)) *this = key(VeskStringKey::devices_last_active_yesterday);
}

}  // namespace vesk
