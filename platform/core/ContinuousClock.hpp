#pragma once

// The continuous clock: CLOCK_BOOTTIME, which keeps counting while the
// machine sleeps, so a sleep on it ends at the right wall time after a
// suspend (the monotonic clock stops meanwhile). The timer thread's waits run
// on the monotonic clock, so each is cut to at most a second and the
// deadline is checked again: after a suspend, a due sleeper wakes within a
// second.

#include "platform/core/Clock.hpp"

namespace vesk::platform {

class ContinuousClock final : public TimerClock {
 public:
  ContinuousClock();

  static ContinuousClock& shared();
};

}  // namespace vesk::platform
