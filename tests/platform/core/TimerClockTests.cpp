#include <time.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Clock.hpp"
#include "platform/core/ContinuousClock.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;

Task<> sleepThenStop(Clock* clock, Clock::Duration d, std::string* outcome, MainQueue* queue) {
  try {
    co_await clock->sleep(d);
    *outcome = "woke";
  } catch (const CancellationError&) {
    *outcome = "cancelled";
  }
  queue->stop();
}

// The real clocks: the same timer thread over two readings of the instant.
template <class C>
class TimerClocks : public ::testing::Test {};
using RealClocks = ::testing::Types<MonotonicClock, ContinuousClock>;
TYPED_TEST_SUITE(TimerClocks, RealClocks);

TYPED_TEST(TimerClocks, AShortSleepWakesOnTheQueue) {
  MainQueue queue;
  TypeParam clock;
  std::string outcome;
  const Clock::Instant before = clock.now();
  spawn(queue, sleepThenStop(&clock, 1ms, &outcome, &queue));
  queue.run();
  EXPECT_EQ(outcome, "woke");
  EXPECT_GE(clock.now() - before, 1ms);
}

TYPED_TEST(TimerClocks, CancellingALongSleepWakesItAtOnce) {
  MainQueue queue;
  TypeParam clock;
  std::string outcome;
  const auto task = spawn(queue, sleepThenStop(&clock, 24h, &outcome, &queue));
  queue.runUntilIdle();
  task.cancel();
  queue.run();
  EXPECT_EQ(outcome, "cancelled");
}

TEST(ContinuousClock, CountsTheTimeSinceBootSuspendIncluded) {
  ContinuousClock clock;
  timespec monotonic{};
  clock_gettime(CLOCK_MONOTONIC, &monotonic);
  const Clock::Instant boot = clock.now();
  // The boot-time count never runs behind the monotonic one, which stops
  // while the machine sleeps.
  EXPECT_GE(boot.time_since_epoch(), std::chrono::seconds(monotonic.tv_sec) + std::chrono::nanoseconds(monotonic.tv_nsec));
  EXPECT_GE(clock.now(), boot);
}

}  // namespace
}  // namespace vesk::platform
