#include "platform/core/Calendar.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "tests/support/MappedText.hpp"

namespace vesk::platform {
namespace {

// 2026-03-28T23:30:00Z, before the night Berlin moves its clocks forward.
constexpr double saturdayNightUnix = 1774740600;

Date unix(double seconds) { return Date::fromUnixSeconds(seconds); }

TEST(CalendarTests, NamedZonesAreKnownAndUnknownOnesRefused) {
  ASSERT_TRUE(Calendar::inTimeZone("Europe/Berlin"));
  EXPECT_EQ(Calendar::inTimeZone("Europe/Berlin")->timeZoneID(), "Europe/Berlin");
  EXPECT_TRUE(Calendar::inTimeZone("UTC"));
  EXPECT_FALSE(Calendar::inTimeZone("Mars/Olympus"));
  EXPECT_FALSE(Calendar::inTimeZone(""));
}

TEST(CalendarTests, AnIdTooLongForICUNamesNoZone) {
  // "Etc/UTC" and zero bytes, which a 32-bit length reads as "Etc/UTC".
  for (const std::size_t size : {vesk::testing::negativeAs32Bits, (std::size_t{1} << 32) + 7}) {
    const vesk::testing::MappedText id(size, "Etc/UTC");
    EXPECT_FALSE(Calendar::inTimeZone(id.view())) << size;
  }
}

TEST(CalendarTests, DaysAreTheZonesOwn) {
  const Calendar berlin = *Calendar::inTimeZone("Europe/Berlin");
  const Calendar utc = *Calendar::inTimeZone("UTC");
  const Date lateSaturday = unix(saturdayNightUnix - 3600);  // 23:30 in Berlin, 22:30 UTC
  const Date afterMidnight = unix(saturdayNightUnix);         // 00:30 Sunday in Berlin
  EXPECT_FALSE(berlin.isDateInSameDay(lateSaturday, afterMidnight));
  EXPECT_TRUE(utc.isDateInSameDay(lateSaturday, afterMidnight));
  EXPECT_TRUE(berlin.isDateInSameDay(afterMidnight, afterMidnight.addingTimeInterval(20 * 3600)));
}

// The same question asked of an ICU calendar set to each date, as the
// platform's calendars answer it.
bool sameDayByICU(const std::string& zoneID, Date a, Date b) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID)), status);
  calendar.setLenient(false);
  calendar.setTime(a.timeIntervalSince1970() * 1000.0, status);
  const std::int32_t first = calendar.get(UCAL_JULIAN_DAY, status);
  calendar.setTime(b.timeIntervalSince1970() * 1000.0, status);
  const std::int32_t second = calendar.get(UCAL_JULIAN_DAY, status);
  EXPECT_TRUE(U_SUCCESS(status)) << zoneID;
  return first == second;
}

TEST(CalendarTests, DaysAreTheOnesAnICUCalendarCounts) {
  // Zones with clock changes, offsets of quarter and half hours, a day
  // skipped (Apia, 30 December 2011) and a date line; dates around their
  // changes, around midnight, before 1970 and far from it.
  const char* const zones[] = {"Europe/Berlin", "America/St_Johns", "Asia/Kathmandu", "Pacific/Apia",
                               "Pacific/Kiritimati", "Australia/Lord_Howe", "America/Los_Angeles", "UTC"};
  std::vector<double> instants;
  for (const double base : {saturdayNightUnix, 1325239200.0, -2208988800.0, 0.0, 4102444800.0, -62135596800.0}) {
    for (int hour = -30; hour <= 30; ++hour) instants.push_back(base + hour * 1800.0 + 59.999);
  }
  for (const char* zoneID : zones) {
    const Calendar calendar = *Calendar::inTimeZone(zoneID);
    for (std::size_t i = 1; i < instants.size(); ++i) {
      for (const std::size_t j : {i - 1, std::size_t{0}}) {
        const Date a = unix(instants[j]);
        const Date b = unix(instants[i]);
        EXPECT_EQ(calendar.isDateInSameDay(a, b), sameDayByICU(zoneID, a, b))
            << zoneID << " " << instants[j] << " " << instants[i];
      }
    }
  }
}

TEST(CalendarTests, DatesOutsideTheCalendarAreOnNoDay) {
  const Calendar utc = *Calendar::inTimeZone("UTC");
  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {inf, -inf, std::nan(""), 1e300, -1e300}) {
    EXPECT_FALSE(utc.isDateInSameDay(Date(bad), Date(bad))) << bad;
    EXPECT_FALSE(utc.isDateInSameDay(Date(0), Date(bad))) << bad;
    EXPECT_FALSE(utc.date(-1, Date(bad))) << bad;
  }
}

TEST(CalendarTests, AddingDaysKeepsTheWallClockAcrossAClockChange) {
  const Calendar berlin = *Calendar::inTimeZone("Europe/Berlin");
  // 12:00 on Sunday 29 March (summer time) minus one day is 12:00 on
  // Saturday (winter time): 23 hours earlier.
  const Date sundayNoon = unix(saturdayNightUnix + 10.5 * 3600);
  const std::optional<Date> saturdayNoon = berlin.date(-1, sundayNoon);
  ASSERT_TRUE(saturdayNoon);
  EXPECT_DOUBLE_EQ(sundayNoon.timeIntervalSince(*saturdayNoon), 23 * 3600);
  EXPECT_DOUBLE_EQ(berlin.date(2, sundayNoon)->timeIntervalSince(sundayNoon), 48 * 3600);
}

}  // namespace
}  // namespace vesk::platform
