#include "VeskKit/foundations/VeskJSON.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

namespace json = platform::json;

// 2024-05-01T12:00:00Z
constexpr double noonUnix = 1714564800.0;

struct Stamped {
  Date at;
  std::optional<Date> until;
};

}  // namespace
}  // namespace vesk

template <>
struct vesk::platform::json::Coding<vesk::Stamped> {
  static vesk::Stamped decode(const Decoder& d) {
    const auto c = d.keyed();
    return {c.decode<Date>("at"), c.decodeIfPresent<Date>("until")};
  }
  static Value encode(const vesk::Stamped& s, const Encoder& e) {
    KeyedEncoder c(e);
    c.encode("at", s.at);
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
  EXPECT_EQ(VeskJSON::rfc3339String(Date::fromUnixSeconds(noonUnix + 0.0019)), "2024-05-01T12:00:00.001Z");
  EXPECT_EQ(VeskJSON::rfc3339String(Date::fromUnixSeconds(noonUnix + 0.001)), "2024-05-01T12:00:00.001Z");
  EXPECT_EQ(VeskJSON::rfc3339String(Date::fromUnixSeconds(-0.5)), "1969-12-31T23:59:59.500Z");
  EXPECT_EQ(VeskJSON::rfc3339String(Date(0)), "2001-01-01T00:00:00.000Z");
}

TEST(RFC3339, RoundTripKeepsMilliseconds) {
  for (double ms = 0; ms < 1000; ms += 37) {
    const Date date = Date::fromUnixSeconds(noonUnix + ms / 1000);
    const auto back = VeskJSON::rfc3339(VeskJSON::rfc3339String(date));
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->timeIntervalSince1970(), date.timeIntervalSince1970(), 1e-6);
  }
}

TEST(VeskJSONCoders, WriteAndReadDatesAsText) {
  const Stamped value{Date::fromUnixSeconds(noonUnix + 0.25), std::nullopt};
  const std::string text = VeskJSON::encoder().encode(value);
  EXPECT_EQ(text, R"({"at":"2024-05-01T12:00:00.250Z"})");
  const Stamped back = VeskJSON::decoder().decode<Stamped>(text);
  EXPECT_EQ(back.at, value.at);
  EXPECT_FALSE(back.until.has_value());
}

TEST(VeskJSONCoders, BadDateFailsWholeDecodeWithQuotedText) {
  try {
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
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 500; ++i) {
        const Date date = Date::fromUnixSeconds(noonUnix + t * 1000 + i);
        if (VeskJSON::rfc3339(VeskJSON::rfc3339String(date)) != date) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vesk
