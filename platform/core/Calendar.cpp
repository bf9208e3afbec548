#include "platform/core/Calendar.hpp"

#include <cmath>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/core/ICUText.hpp"

namespace vesk::platform {

namespace {

// ICU's calendar holds about ±5.8 million years; a date outside that (or not
// finite) has no day.
constexpr double maximumMilliseconds = 183882168921600000.0;

std::optional<UDate> milliseconds(Date date) {
  const double ms = date.timeIntervalSince1970() * 1000.0;
  if (!std::isfinite(ms) || std::fabs(ms) > maximumMilliseconds) return std::nullopt;
  return ms;
}

// A strict calendar set to `date`: none when ICU refuses the instant.
std::unique_ptr<icu::Calendar> calendarAt(const icu::TimeZone& zone, Date date) {
  const std::optional<UDate> ms = milliseconds(date);
  if (!ms) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), status);
  if (U_FAILURE(status)) return nullptr;
  calendar->setLenient(false);
  calendar->setTime(*ms, status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

std::optional<std::int32_t> julianDay(const icu::TimeZone& zone, Date date) {
  const std::unique_ptr<icu::Calendar> calendar = calendarAt(zone, date);
  if (!calendar) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
  if (U_FAILURE(status)) return std::nullopt;
  return day;
}

}  // namespace

Calendar Calendar::current() { return Calendar(std::shared_ptr<const icu::TimeZone>(icu::TimeZone::detectHostTimeZone())); }

std::optional<Calendar> Calendar::inTimeZone(std::string_view zoneID) {
  const std::optional<icu::UnicodeString> id = icuString(zoneID);
  if (!id) return std::nullopt;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(*id));
  // ICU answers an unknown id with the "Etc/Unknown" zone, not an error.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  return Calendar(std::shared_ptr<const icu::TimeZone>(std::move(zone)));
}

std::string Calendar::timeZoneID() const {
  icu::UnicodeString id;
  zone_->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

bool Calendar::isDateInSameDay(Date a, Date b) const {
  const std::optional<std::int32_t> first = julianDay(*zone_, a);
  const std::optional<std::int32_t> second = julianDay(*zone_, b);
  return first && second && *first == *second;
}

std::optional<Date> Calendar::date(int byAddingDays, Date to) const {
  const std::unique_ptr<icu::Calendar> calendar = calendarAt(*zone_, to);
  if (!calendar) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar->add(UCAL_DATE, byAddingDays, status);
  if (U_FAILURE(status)) return std::nullopt;
  const UDate ms = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return Date::fromUnixSeconds(ms / 1000.0);
}

}  // namespace vesk::platform
