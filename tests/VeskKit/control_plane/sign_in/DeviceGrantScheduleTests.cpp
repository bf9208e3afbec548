#include "VeskKit/control_plane/sign_in/DeviceGrantSchedule.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VeskKit/control_plane/sign_in/DeviceGrantDefaults.hpp"
#include "VeskKit/control_plane/sign_in/DeviceGrantUserCode.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {

void PrintTo(const DeviceGrantAction& action, std::ostream* out) {
  switch (action.kind()) {
    case DeviceGrantAction::Kind::poll: *out << "poll(after: " << action.after() << ")"; break;
    case DeviceGrantAction::Kind::rotate: *out << "rotate"; break;
    case DeviceGrantAction::Kind::restart: *out << "restart"; break;
  }
}

namespace {

using testing::t0;

DeviceStartResponse answer(std::int64_t expiresIn, std::int64_t rotateIn, std::int64_t interval) {
  return {"n", "p", "BCDFGHJK", "u", "uc", expiresIn, rotateIn, interval};
}

struct Timings {
  double expiresIn, rotateIn, interval;
};
Timings timings(const DeviceGrantSchedule& s) { return {s.expiresIn(), s.rotateIn(), s.interval()}; }
const Timings defaults{600, 120, 5};

#define EXPECT_TIMINGS(schedule, t)                     \
  do {                                                  \
    const Timings got = timings(schedule);              \
    EXPECT_EQ(got.expiresIn, (t).expiresIn);            \
    EXPECT_EQ(got.rotateIn, (t).rotateIn);              \
    EXPECT_EQ(got.interval, (t).interval);              \
  } while (0)

TEST(DeviceGrantScheduleTests, TheAnswersTimingsAreTakenWholeOrNotAtAll) {
  EXPECT_EQ(DeviceGrantDefaults::expiresInSeconds, 600);
  EXPECT_EQ(DeviceGrantDefaults::rotateInSeconds, 120);
  EXPECT_EQ(DeviceGrantDefaults::intervalSeconds, 5);
  const struct {
    std::int64_t expiresIn, rotateIn, interval;
    Timings held;
  } cases[] = {
      {600, 120, 5, {600, 120, 5}},
      {3600, 3600, 300, {3600, 3600, 300}},
      {60, 30, 1, {60, 30, 1}},
      {90, 60, 45, {90, 60, 45}},
      {3601, 120, 5, defaults},
      {59, 30, 5, defaults},
      {600, 29, 5, defaults},
      {600, 3601, 5, defaults},
      {600, 120, 0, defaults},
      {600, 120, 301, defaults},
      {600, 30, 60, defaults},   // interval beyond the rotation
      {100, 120, 5, defaults},   // rotation beyond the expiry
      {-1, -1, -1, defaults},
      {INT64_MAX, INT64_MIN, 5, defaults},
  };
  for (const auto& c : cases) {
    const DeviceGrantSchedule schedule(answer(c.expiresIn, c.rotateIn, c.interval), t0);
    SCOPED_TRACE(::testing::Message() << c.expiresIn << "/" << c.rotateIn << "/" << c.interval);
    EXPECT_TIMINGS(schedule, c.held);
    EXPECT_EQ(schedule.issuedAt(), t0);
  }
}

TEST(DeviceGrantScheduleTests, ExplicitDurationsAreRoundedClampedAndCheckedAlike) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double expiresIn, rotateIn, interval;
    Timings held;
  } cases[] = {
      {59.5, 29.5, 0.5, {60, 30, 1}},  // halves away from zero
      {600.4, 120.49, 4.6, {600, 120, 5}},
      {3600.5, 120, 5, defaults},       // rounds to 3601
      {600, 120, 0.49, defaults},       // rounds to 0
      {nan, 120, 5, defaults},
      {600, inf, 5, defaults},
      {600, 120, -inf, defaults},
      {1e300, 120, 5, defaults},        // clamped to 86400
      {-1e300, 120, 5, defaults},
  };
  for (const auto& c : cases) {
    const DeviceGrantSchedule schedule(t0, c.expiresIn, c.rotateIn, c.interval);
    SCOPED_TRACE(::testing::Message() << c.expiresIn << "/" << c.rotateIn << "/" << c.interval);
    EXPECT_TIMINGS(schedule, c.held);
  }
  EXPECT_EQ(DeviceGrantSchedule(t0, 600, 120, 5), DeviceGrantSchedule(answer(600, 120, 5), t0));
  EXPECT_NE(DeviceGrantSchedule(t0, 600, 120, 5), DeviceGrantSchedule(t0.addingTimeInterval(1), 600, 120, 5));
}

TEST(DeviceGrantScheduleTests, QueriesAtTheRotationAndExpiryEdges) {
  const DeviceGrantSchedule schedule(answer(600, 120, 5), t0);
  EXPECT_EQ(schedule.rotateAt(), t0.addingTimeInterval(120));
  EXPECT_EQ(schedule.expiresAt(), t0.addingTimeInterval(600));
  const double justBefore = -0.001;
  const struct {
    double at;  // seconds after issue
    bool shouldRotate, isExpired;
    double remaining, delay;
    DeviceGrantAction action;
  } cases[] = {
      {0, false, false, 600, 5, DeviceGrantAction::poll(5)},
      {120 + justBefore, false, false, 480.001, 5, DeviceGrantAction::poll(5)},
      {120, true, false, 480, 5, DeviceGrantAction::rotate()},
      {598, true, false, 2, 2, DeviceGrantAction::rotate()},
      {600 + justBefore, true, false, 0.001, 0.001, DeviceGrantAction::rotate()},
      {600, true, true, 0, 0, DeviceGrantAction::restart()},
      {10'000, true, true, 0, 0, DeviceGrantAction::restart()},
      {-10, false, false, 610, 5, DeviceGrantAction::poll(5)},  // clock set back
  };
  for (const auto& c : cases) {
    const Date now = t0.addingTimeInterval(c.at);
    SCOPED_TRACE(c.at);
    EXPECT_EQ(schedule.shouldRotate(now), c.shouldRotate);
    EXPECT_EQ(schedule.isExpired(now), c.isExpired);
    EXPECT_NEAR(schedule.secondsRemaining(now), c.remaining, 1e-6);
    EXPECT_NEAR(schedule.delayBeforeNextPoll(now), c.delay, 1e-6);
    EXPECT_EQ(schedule.nextAction(now), c.action);
  }
}

TEST(DeviceGrantScheduleTests, NearExpiryThePollDelayShortensButTheActionKeepsTheFullInterval) {
  const DeviceGrantSchedule schedule(answer(600, 600, 5), t0);
  const Date twoSecondsLeft = t0.addingTimeInterval(598);
  EXPECT_EQ(schedule.delayBeforeNextPoll(twoSecondsLeft), 2);
  EXPECT_EQ(schedule.nextAction(twoSecondsLeft), DeviceGrantAction::poll(5));
}

TEST(DeviceGrantActionTests, PollsAreEqualOnlyWithEqualDelays) {
  EXPECT_EQ(DeviceGrantAction::poll(5), DeviceGrantAction::poll(5.0));
  EXPECT_NE(DeviceGrantAction::poll(5), DeviceGrantAction::poll(5.5));
  EXPECT_NE(DeviceGrantAction::poll(0), DeviceGrantAction::rotate());
  EXPECT_EQ(DeviceGrantAction::restart(), DeviceGrantAction::restart());
  EXPECT_NE(DeviceGrantAction::restart(), DeviceGrantAction::rotate());
}

TEST(DeviceGrantUserCodeTests, FormatsEightCharactersAsTwoGroupsOfFour) {
  const struct {
    const char* code;
    const char* shown;
  } cases[] = {
      {"BCDFGHJK", "BCDF-GHJK"},
      {"bcdfghjk", "bcdf-ghjk"},    // case kept
      {"AEIOU123", "AEIO-U123"},    // alphabet not checked
      {"BCDF-GHJK", "BCDF-GHJK"},   // nine characters: unchanged
      {"BCDFGHJ", "BCDFGHJ"},
      {"", ""},
      // Eight characters, not eight bytes: an accented letter counts once.
      {"BCDFGHJ\xC3\x89", "BCDF-GHJ\xC3\x89"},
      {"BCDFGHJE\xCC\x81", "BCDF-GHJE\xCC\x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceGrantUserCode::formatted(c.code), c.shown) << c.code;
  EXPECT_EQ(DeviceGrantUserCode::alphabet.size(), 20u);
  EXPECT_EQ(DeviceGrantUserCode::length, 8u);
}

TEST(DeviceGrantUserCodeTests, ValidCodesAreEightAlphabetLettersInAnyCaseWithAnySeparators) {
  const struct {
    const char* code;
    bool valid;
  } cases[] = {
      {"BCDFGHJK", true},
      {"bcdf-ghjk", true},
      {"-B-C-D-F-G-H-J-K-", true},
      {"LMNPQRST", true},
      {"VWXZBCDF", true},
      {"BCDF GHJK", false},
      {"BCDFGHJ", false},
      {"BCDFGHJKL", false},
      {"BCDFGHJA", false},
      {"BCDFGHJY", false},
      {"BCDFGHJ1", false},
      {"", false},
      {"--------", false},
      {"BCDFGHJ\xC3\xA9", false},
      {"BCDFGHJ\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceGrantUserCode::isValid(c.code), c.valid) << c.code;
}

}  // namespace
}  // namespace vesk
