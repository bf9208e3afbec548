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

// The number of the local day `date` falls on in `zone`, counted from the
// Unix epoch's, exactly as ICU's calendars count their Julian day: the
// instant plus the zone's raw and daylight offsets at it, divided into whole
// days. Asking the zone alone spares making and setting a calendar for each
// date. None when ICU's calendar would refuse the instant.
std::optional<std::int64_t> localDay(const icu::TimeZone& zone, Date date) {
  const std::optional<UDate> ms = milliseconds(date);
  if (!ms) return std::nullopt;
  std::int32_t rawOffset = 0;
  std::int32_t dstOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone.getOffset(*ms, false, rawOffset, dstOffset, status);
  if (U_FAILURE(status)) return std::nullopt;
  constexpr double millisecondsPerDay = 86400000.0;
  return static_cast<std::int64_t>(std::floor((*ms + rawOffset + dstOffset) / millisecondsPerDay));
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
  const std::optional<std::int64_t> first = localDay(*zone_, a);
  const std::optional<std::int64_t> second = localDay(*zone_, b);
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
