/*
 * Checks the RFC 3339 date text and the JSON coders that use it, first as plain functions and then
 * through a small two-date struct. Reading turns text with any allowed offset into one instant or
 * gives nothing; writing goes back to UTC text with exactly three fraction digits or gives
 * nothing. The coder tests then show what becomes of that nothing: a decoding or encoding error
 * that carries the path of the field at fault.
 */
#include "VeskKit/foundations/VeskJSON.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vesk {
namespace {

namespace json = platform::json;

// 2024-05-01T12:00:00Z
constexpr double noonUnix = 1714564800.0;

// One required and one optional date, so that the tests can tell by the error's path which of the
// two failed and can see a missing date left out of the text.
struct Stamped {
  Date at;
  std::optional<Date> until;
};

}  // namespace
}  // namespace vesk

// A specialization has to be declared in a namespace that encloses the template, so it cannot sit
// in the unnamed namespace; that is why the namespaces close above and open again below.
template <>
struct vesk::platform::json::Coding<vesk::Stamped> {
  static vesk::Stamped decode(const Decoder& d) {
    const auto c = d.keyed();
    // A missing "until" gives an empty optional, but one that is present and malformed still
    // throws and fails the whole value.
    return {c.decode<Date>("at"), c.decodeIfPresent<Date>("until")};
  }
  static Value encode(const vesk::Stamped& s, const Encoder& e) {
    KeyedEncoder c(e);
    c.encode("at", s.at);
    // An empty optional writes no key at all, not a null.
    c.encodeIfPresent("until", s.until);
    return c.take();
  }
};

namespace vesk {
namespace {

TEST(RFC3339, AcceptedForms) {
  struct Case {
    const char* text;
    double unixSeconds;
  };
  // The offset is subtracted to reach UTC: 15:00 at +03:00 and 08:30 at -03:30 are both 12:00. The
  // last case lies one second before 1970 and so is negative.
  const Case cases[] = {
      {"2024-05-01T12:00:00Z", noonUnix},
      {"2024-05-01T12:00:00.250Z", noonUnix + 0.25},
      {"2024-05-01T15:00:00+03:00", noonUnix},
      {"2024-05-01T08:30:00-03:30", noonUnix},
      {"2024-05-01T12:00:00.5+00:00", noonUnix + 0.5},
      {"2024-05-01T12:00:00.123456789Z", noonUnix + 0.123456789},
      {"2024-02-29T00:00:00Z", 1709164800.0},
      {"1969-12-31T23:59:59.000Z", -1.0},
  };
  for (const Case& c : cases) {
    const auto date = VeskJSON::rfc3339(c.text);
    ASSERT_TRUE(date.has_value()) << c.text;
    // Near 1.7e9 seconds neighbouring doubles lie about 2.4e-7 apart, so a fraction such as
    // .123456789 can only be matched within a tolerance.
    EXPECT_NEAR(date->timeIntervalSince1970(), c.unixSeconds, 1e-6) << c.text;
  }
}

TEST(RFC3339, RefusedForms) {
  const char* cases[] = {
      "2024-05-01",                      // date only
      "2024-05-01 12:00:00Z",            // blank for the T
      "2024-05-01t12:00:00z",            // lower-case separators
      "2024-05-01T12:00:00",             // no zone
      "2024-05-01T12:00:00.Z",           // empty fraction
      "2024-05-01T12:00:00.1234567890Z", // more than nine fraction digits
      "2024-05-01T12:00:00+0300",        // offset without colon
      "2024-02-30T00:00:00Z",            // no such day
      "2023-02-29T00:00:00Z",            // not a leap year
      "2024-13-01T00:00:00Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T12:60:00Z",
      "2024-05-01T12:00:60Z",
      "2024-05-01T12:00:00+24:00",
      "2024-05-01T12:00:00Z ",
      "+2024-05-01T12:00:00Z",
      "",
  };
  for (const char* text : cases) EXPECT_FALSE(VeskJSON::rfc3339(text).has_value()) << text;
}

TEST(RFC3339, WritesMillisecondsInUTCAndDropsFinerParts) {
  EXPECT_EQ(VeskJSON::rfc3339String(Date::fromUnixSeconds(noonUnix)), "2024-05-01T12:00:00.000Z");
  // Finer parts are cut, not rounded: 1.9 ms is written as .001. The next line guards the other
  // side, since noon plus 1 ms may be held slightly under the millisecond and must still not fall
  // to .000.
  EXPECT_EQ(VeskJSON::rfc3339String(Date::fromUnixSeconds(noonUnix + 0.0019)), "2024-05-01T12:00:00.001Z");
  EXPECT_EQ(VeskJSON::rfc3339String(Date::fromUnixSeconds(noonUnix + 0.001)), "2024-05-01T12:00:00.001Z");
  // Before 1970 the seconds go down to the earlier whole one: -0.5 is second -1 plus 500 ms, not
  // second 0 with a negative fraction.
  EXPECT_EQ(VeskJSON::rfc3339String(Date::fromUnixSeconds(-0.5)), "1969-12-31T23:59:59.500Z");
  // A Date built from a bare number counts from the start of 2001, unlike fromUnixSeconds().
  EXPECT_EQ(VeskJSON::rfc3339String(Date(0)), "2001-01-01T00:00:00.000Z");
}

TEST(RFC3339, RoundTripKeepsMilliseconds) {
  for (double ms = 0; ms < 1000; ms += 37) {
    const Date date = Date::fromUnixSeconds(noonUnix + ms / 1000);
    const auto back = VeskJSON::rfc3339(VeskJSON::rfc3339String(date).value());
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->timeIntervalSince1970(), date.timeIntervalSince1970(), 1e-6);
  }
}

// Far from 1970 a date holds only a few microseconds, so the millisecond it
// was read with must not be lost to a reading a hair below it.
TEST(RFC3339, EveryTextReadIsWrittenBackTheSame) {
  const char* const years[] = {"0000", "0001", "1015", "1969", "2024", "5000", "9999"};
  const char* const times[] = {"01-02T03:04:05", "12-31T23:59:59"};
  int failures = 0;
  for (const char* year : years) {
    for (const char* time : times) {
      for (int ms = 0; ms < 1000; ++ms) {
        const std::string text = fmt::format("{}-{}.{:03}Z", year, time, ms);
        const auto date = VeskJSON::rfc3339(text);
        ASSERT_TRUE(date.has_value()) << text;
        const auto again = VeskJSON::rfc3339String(*date);
        // The right side runs only on a mismatch, so failures counts each one while no more than
        // five of the 14000 texts are reported; the check after the loops fails the test for the
        // rest.
        if (again != text && ++failures <= 5) ADD_FAILURE() << text << " was written as " << again.value_or("nothing");
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The text form holds four-digit years only; a date outside them, or no date
// at all, is never turned into text that reads back as another date.
TEST(RFC3339, WritesOnlyTheFourDigitYears) {
  constexpr double firstSecond = -62167219200.0;  // 0000-01-01T00:00:00Z
  constexpr double pastLast = 253402300800.0;     // 10000-01-01T00:00:00Z
  constexpr double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double unixSeconds;
    std::optional<std::string> text;
  };
  // The neighbours made by nextafter pin both edges: a hair before the first second must not be
  // rounded up into year 0000, and a hair before year 10000 must be cut to .999, not carried into
  // a fifth digit.
  const Case cases[] = {
      {firstSecond, "0000-01-01T00:00:00.000Z"},
      {firstSecond + 0.5, "0000-01-01T00:00:00.500Z"},
      {std::nextafter(firstSecond, -infinity), std::nullopt},
      {firstSecond - 1, std::nullopt},
      {pastLast - 1, "9999-12-31T23:59:59.000Z"},
      {std::nextafter(pastLast, 0.0), "9999-12-31T23:59:59.999Z"},
      {pastLast, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {infinity, std::nullopt},
      {-infinity, std::nullopt},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {1e19, std::nullopt},  // past the 64-bit seconds
      {-1e19, std::nullopt},
      {std::numeric_limits<double>::max(), std::nullopt},
      {std::numeric_limits<double>::lowest(), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto text = VeskJSON::rfc3339String(Date::fromUnixSeconds(c.unixSeconds));
    EXPECT_EQ(text, c.text) << c.unixSeconds;
    if (text) {
      const auto back = VeskJSON::rfc3339(*text);
      ASSERT_TRUE(back.has_value()) << *text;
      // Writing drops less than a millisecond, which sets the tolerance.
      EXPECT_NEAR(back->timeIntervalSince1970(), c.unixSeconds, 0.001) << *text;
    }
  }
}

TEST(VeskJSONCoders, ADateThatCannotBeWrittenIsAnEncodingErrorAtItsPath) {
  // A date read with an offset can lie outside the years it may be written in.
  const auto beforeYearZero = VeskJSON::rfc3339("0000-01-01T00:00:00+00:01");
  // Midnight at +00:01 is 23:59 UTC of the day before, so the text reads well although its UTC
  // form would need a year before 0000.
  ASSERT_TRUE(beforeYearZero.has_value());
  const Date unwritable[] = {*beforeYearZero, Date(std::numeric_limits<double>::quiet_NaN()), Date(1e300),
                             Date(-std::numeric_limits<double>::infinity())};
  for (const Date date : unwritable) {
    try {
      // The first date can be written, so the path "until" shows that the error names the field
      // that failed and not merely the first one.
      VeskJSON::encoder().encode(Stamped{Date::fromUnixSeconds(noonUnix), date});
      ADD_FAILURE() << date.timeIntervalSince1970();
    } catch (const json::EncodingError& e) {
      EXPECT_EQ(json::describe(e.codingPath()), "until");
      EXPECT_NE(std::string(e.what()).find("RFC 3339"), std::string::npos) << e.what();
    }
  }
}

TEST(VeskJSONCoders, WriteAndReadDatesAsText) {
  const Stamped value{Date::fromUnixSeconds(noonUnix + 0.25), std::nullopt};
  const std::string text = VeskJSON::encoder().encode(value);
  EXPECT_EQ(text, R"({"at":"2024-05-01T12:00:00.250Z"})");
  const Stamped back = VeskJSON::decoder().decode<Stamped>(text);
  // Exact equality holds because a quarter second has an exact binary form; most other fractions
  // would need a tolerance.
  EXPECT_EQ(back.at, value.at);
  EXPECT_FALSE(back.until.has_value());
}

TEST(VeskJSONCoders, BadDateFailsWholeDecodeWithQuotedText) {
  try {
    // In the JSON the text holds escaped quotes and a line break. The error message must show them
    // escaped again, so that it stays on one line and its own quotes remain clear.
    VeskJSON::decoder().decode<Stamped>(R"({"at":"2024-05-01T12:00:00Z","until":"2024-05-01 \"x\"\n"})");
    FAIL();
  } catch (const json::DecodingError& e) {
    EXPECT_EQ(e.kind(), json::DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(json::describe(e.codingPath()), "until");
    EXPECT_EQ(e.debugDescription(), R"(expected RFC 3339 date, got "2024-05-01 \"x\"\n")");
  }
}

TEST(VeskJSONCoders, NumberInDatePlaceIsTypeMismatch) {
  try {
    VeskJSON::decoder().decode<Stamped>(R"({"at":12})");
    FAIL();
  } catch (const json::DecodingError& e) {
    EXPECT_EQ(e.kind(), json::DecodingErrorKind::typeMismatch);
    EXPECT_EQ(json::describe(e.codingPath()), "at");
  }
}

TEST(RFC3339, SafeFromManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    // The thread number is copied because the loop goes on changing it; the counter is shared by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 500; ++i) {
        // The eight threads work on separate ranges of 500 whole seconds, so a result mixed up
        // between threads would differ from the date sent in, and exact comparison needs no
        // tolerance.
        const Date date = Date::fromUnixSeconds(noonUnix + t * 1000 + i);
        if (VeskJSON::rfc3339(VeskJSON::rfc3339String(date).value()) != date) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vesk
