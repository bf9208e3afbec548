#include "VeskKit/control_plane/pipeline/ServerClock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <thread>
#include <vector>

namespace vesk {
namespace {

// 2027-01-01T00:00:00Z, inside the window.
constexpr double deviceUnix = 1798761600;

// A clock whose device time the test sets.
struct ClockFixture {
  std::shared_ptr<std::atomic<double>> deviceTime = std::make_shared<std::atomic<double>>(deviceUnix);
  ServerClock clock{[time = deviceTime] { return Date::fromUnixSeconds(time->load()); },
                    ServerClock::resolvedBuildDate()};

  Date device(double plusSeconds) const { return Date::fromUnixSeconds(deviceUnix + plusSeconds); }
};

platform::HTTPResponse answerDated(std::string_view name, std::string value) {
  platform::HTTPResponse response;
  response.statusCode = 200;
  response.headers.set(name, std::move(value));
  return response;
}

TEST(ServerClockTests, WindowRunsFromTheBuildDateToFiveYearsLaterBothEndsIncluded) {
  ClockFixture f;
  EXPECT_EQ(f.clock.notBefore().timeIntervalSince1970(), 1788220800);  // 2026-09-01
  EXPECT_EQ(f.clock.notAfter().timeIntervalSince1970(), 1945987200);   // 2031-09-01
  const struct {
    const char* date;
    bool learned;
  } cases[] = {
      {"Mon, 31 Aug 2026 23:59:59 GMT", false},
      {"Tue, 01 Sep 2026 00:00:00 GMT", true},
      {"Mon, 01 Sep 2031 00:00:00 GMT", true},
      {"Mon, 01 Sep 2031 00:00:01 GMT", false},
  };
  for (const auto& c : cases) {
    ClockFixture fresh;
    EXPECT_EQ(fresh.clock.observe(answerDated("Date", c.date)), c.learned) << c.date;
    EXPECT_EQ(fresh.clock.offset().has_value(), c.learned) << c.date;
  }
}

TEST(ServerClockTests, WindowFromALeapDayEndsOnTheLastDayOfFebruary) {
  // 2028-02-29T12:00:00Z gives 2033-02-28T12:00:00Z.
  const ServerClock clock([] { return Date(); }, Date::fromUnixSeconds(1835438400));
  EXPECT_EQ(clock.notAfter().timeIntervalSince1970(), 1993204800);
}

TEST(ServerClockTests, ObserveReadsTheDateHeaderInAnyLetterCaseAndIgnoresTheRest) {
  ClockFixture f;
  EXPECT_FALSE(f.clock.observe(platform::HTTPResponse{}));
  EXPECT_FALSE(f.clock.observe(answerDated("Date", "yesterday")));
  EXPECT_FALSE(f.clock.observe(answerDated("X-Date", "Fri, 01 Jan 2027 00:01:00 GMT")));
  EXPECT_EQ(f.clock.offset(), std::nullopt);

  EXPECT_TRUE(f.clock.observe(answerDated("date", "  Friday, 01-Jan-27 00:01:00 GMT ")));
  EXPECT_EQ(f.clock.offset(), 60.0);
}

TEST(ServerClockTests, OffsetMovesOnlyByAWholeSecondOrMore) {
  ClockFixture f;
  const struct {
    double serverMinusDevice;
    bool changed;
    double offsetAfter;
  } steps[] = {
      {10.0, true, 10.0},   // the first plausible date is always learned
      {10.9, false, 10.0},  // under a second from what is kept
      {9.1, false, 10.0},
      {10.9, false, 10.0},  // compared with what is kept, not with the last date
      {11.0, true, 11.0},
      {10.0, true, 10.0},
      {-20.0, true, -20.0},
      {-20.5, false, -20.0},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(f.clock.learn(f.device(s.serverMinusDevice)), s.changed) << s.serverMinusDevice;
    EXPECT_EQ(f.clock.offset(), s.offsetAfter) << s.serverMinusDevice;
  }
}

TEST(ServerClockTests, FirstLearningAtOffsetZeroStillCounts) {
  ClockFixture f;
  EXPECT_TRUE(f.clock.learn(f.device(0)));
  EXPECT_EQ(f.clock.offset(), 0.0);
  EXPECT_FALSE(f.clock.learn(f.device(0.5)));
}

TEST(ServerClockTests, ImplausibleDatesChangeNothingAfterLearning) {
  ClockFixture f;
  ASSERT_TRUE(f.clock.learn(f.device(30)));
  EXPECT_FALSE(f.clock.learn(Date::fromUnixSeconds(1788220799)));
  EXPECT_FALSE(f.clock.learn(Date::fromUnixSeconds(1945987201)));
  EXPECT_EQ(f.clock.offset(), 30.0);
}

TEST(ServerClockTests, NowAndUnixSecondsFollowTheDeviceClockPlusTheOffset) {
  ClockFixture f;
  f.deviceTime->store(deviceUnix + 0.75);
  EXPECT_EQ(f.clock.unixSeconds(), static_cast<std::int64_t>(deviceUnix));
  EXPECT_EQ(f.clock.now().timeIntervalSince1970(), deviceUnix + 0.75);

  ASSERT_TRUE(f.clock.learn(Date::fromUnixSeconds(deviceUnix + 0.75 - 125)));
  EXPECT_EQ(f.clock.unixSeconds(), static_cast<std::int64_t>(deviceUnix) - 125);
  f.deviceTime->store(deviceUnix + 3600.75);
  EXPECT_EQ(f.clock.unixSeconds(), static_cast<std::int64_t>(deviceUnix) + 3600 - 125);
}

TEST(ServerClockTests, OffsetMinutesRoundsTheAbsoluteOffsetHalfUp) {
  const struct {
    std::optional<double> seconds;
    std::optional<int> minutes;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {0, std::nullopt},
      {29, std::nullopt},
      {-29, std::nullopt},
      {29.9, std::nullopt},
      {30, 1},
      {-30, 1},
      {89, 1},
      {-89, 1},
      {89.9, 1},
      {90, 2},
      {-90, 2},
      {3600, 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServerClock::offsetMinutes(c.seconds), c.minutes) << c.seconds.value_or(-1);
  }
  ClockFixture f;
  EXPECT_EQ(f.clock.offsetMinutes(), std::nullopt);
  ASSERT_TRUE(f.clock.learn(f.device(-90)));
  EXPECT_EQ(f.clock.offsetMinutes(), 2);
}

TEST(ServerClockTests, SharedClockUsesTheBuildDateWindow) {
  ServerClock& shared = ServerClock::shared();
  EXPECT_EQ(&shared, &ServerClock::shared());
  EXPECT_EQ(shared.notBefore().timeIntervalSince1970(), ServerClock::fallbackBuildDateUnix);
  EXPECT_FALSE(shared.isPlausible(Date::fromUnixSeconds(1788220799)));
  EXPECT_TRUE(shared.isPlausible(Date::fromUnixSeconds(1788220800)));
  EXPECT_TRUE(shared.isPlausible(Date::fromUnixSeconds(1945987200)));
}

// Answers on several threads and signers reading at once see one consistent
// offset: every reading is one of the offsets that was learned.
TEST(ServerClockTests, ConcurrentLearningAndReadingStayConsistent) {
  ClockFixture f;
  constexpr int writers = 4;
  std::latch start(writers * 2);
  std::vector<std::thread> threads;
  std::atomic<bool> inconsistent{false};
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      start.arrive_and_wait();
      for (int i = 0; i < 200; ++i) f.clock.learn(f.device(100.0 * (w + 1) + (i % 2) * 5));
    });
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 200; ++i) {
        const auto offset = f.clock.offset();
        if (offset && std::fmod(*offset, 5.0) != 0) inconsistent = true;
        (void)f.clock.unixSeconds();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(inconsistent);
  ASSERT_TRUE(f.clock.offset());
}

}  // namespace
}  // namespace vesk
