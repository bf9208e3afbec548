#include "platform/core/ContinuousClock.hpp"

#include <time.h>

#include <chrono>

namespace vesk::platform {

namespace {

Clock::Instant bootTimeNow() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return Clock::Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

}  // namespace

ContinuousClock::ContinuousClock() : TimerClock(&bootTimeNow, std::chrono::seconds(1)) {}

ContinuousClock& ContinuousClock::shared() {
  static ContinuousClock clock;
  return clock;
}

}  // namespace vesk::platform
