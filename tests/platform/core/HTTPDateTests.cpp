#include "platform/core/HTTPDate.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vesk::platform {
namespace {

std::optional<double> unix(std::string_view text) {
  const auto date = parseHTTPDate(text);
  if (!date) return std::nullopt;
  return date->timeIntervalSince1970();
}

TEST(HTTPDateTests, TheThreeFormsOfOneInstantParseAlike) {
  const struct {
    const char* text;
    double unixSeconds;
  } cases[] = {
      // RFC 7231, section 7.1.1.1.
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"Sun Nov 06 08:49:37 1994", 784111777},
      // Tuesday 15 December 2026, 06:00:00 GMT.
      {"Tue, 15 Dec 2026 06:00:00 GMT", 1797314400},
      {"Tuesday, 15-Dec-26 06:00:00 GMT", 1797314400},
      {"Tue Dec 15 06:00:00 2026", 1797314400},
      {"  Tue, 15 Dec 2026 06:00:00 GMT  ", 1797314400},
      {"\tTuesday, 15-Dec-26 06:00:00 GMT\t ", 1797314400},
      {" \tTue Dec 15 06:00:00 2026", 1797314400},
      // Ends of the day, leap days and the two-digit year's pivot.
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2028 12:00:00 GMT", 1835438400},
      {"Tue, 31 Dec 2069 23:59:59 GMT", 3155759999},
      {"Tuesday, 31-Dec-69 23:59:59 GMT", 3155759999},
      {"Thursday, 01-Jan-70 00:00:00 GMT", 0},
      // The weekday is a name, not checked against the date.
      {"Mon, 15 Dec 2026 06:00:00 GMT", 1797314400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unix(c.text), c.unixSeconds) << c.text;
  }
}

TEST(HTTPDateTests, NearMissesAreRefused) {
  for (const char* text : {
           "",
           "   ",
           "Tue, 15 Dec 2026 06:00:00 UTC",
           "Tue, 15 Dec 2026 06:00:00 gmt",
           "Tue, 15 Dec 2026 06:00:00",
           "Tue, 15 Dec 2026 06:00:00 GMT+01:00",
           "Tue, 15 Dec 2026 06:00:00 GMT x",
           "Tue, 15 Dec 2026 06:00:00 GMT\n",
           "Tue 15 Dec 2026 06:00:00 GMT",
           "Tue,15 Dec 2026 06:00:00 GMT",
           "Tue, 15 Dec 2026  06:00:00 GMT",
           "Tue, 5 Dec 2026 06:00:00 GMT",
           "Tue, 15 Dec 26 06:00:00 GMT",
           "Tue, 15 Dec 02026 06:00:00 GMT",
           "Tue, 15 DEC 2026 06:00:00 GMT",
           "Tue, 15 December 2026 06:00:00 GMT",
           "tue, 15 Dec 2026 06:00:00 GMT",
           "Tues, 15 Dec 2026 06:00:00 GMT",
           "Tuesday, 15 Dec 2026 06:00:00 GMT",
           "Tue, 15 Dec 2026 6:00:00 GMT",
           "Tue, 15 Dec 2026 06:00 GMT",
           "Tue, 15 Dec 2026 06:00:00.5 GMT",
           "Tue, 15 Dec 2026 24:00:00 GMT",
           "Tue, 15 Dec 2026 06:60:00 GMT",
           "Tue, 15 Dec 2026 06:00:60 GMT",
           "Tue, 00 Dec 2026 06:00:00 GMT",
           "Tue, 31 Nov 2026 06:00:00 GMT",
           "Sun, 29 Feb 2027 06:00:00 GMT",
           "Tue, 15 Dec +026 06:00:00 GMT",
           "Tue, 15-Dec-26 06:00:00 GMT",
           "Tuesday, 15-Dec-2026 06:00:00 GMT",
           "Tuesday, 15 Dec 26 06:00:00 GMT",
           "Tuesday, 15-Dec-26 06:00:00",
           "Tue Dec 15 06:00:00 2026 GMT",
           "Tue Dec 5 06:00:00 2026",
           "Tue Dec  15 06:00:00 2026",
           "Tue Dec 15 06:00:00 26",
           "Tue, Dec 15 06:00:00 2026",
           "2026-12-15T06:00:00Z",
       }) {
    EXPECT_EQ(unix(text), std::nullopt) << text;
  }
  EXPECT_EQ(unix(std::string_view("Tue, 15 Dec 2026 06:00:00 GMT\0", 30)), std::nullopt);
}

}  // namespace
}  // namespace vesk::platform
