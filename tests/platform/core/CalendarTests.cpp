#include "platform/core/Calendar.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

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
