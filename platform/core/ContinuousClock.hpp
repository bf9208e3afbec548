#pragma once

// The continuous clock: CLOCK_BOOTTIME, which keeps counting while the
// machine sleeps, so a sleep on it ends at the right wall time after a
// suspend (the monotonic clock stops meanwhile). Sleeps are woken by one
// timer thread. The thread's waits run on the monotonic clock, so each is
// cut to at most a second and the deadline is checked again: after a
// suspend, a due sleeper wakes within a second.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/Clock.hpp"

namespace vesk::platform {

class ContinuousClock : public Clock {
 public:
  ContinuousClock();
  // Sleeps still pending are never resumed.
  ~ContinuousClock() override;

  Instant now() const override;

  static ContinuousClock& shared();

 protected:
  void schedule(std::shared_ptr<Sleeper> sleeper) override;
  void unschedule(const Sleeper& sleeper) override;

 private:
  void runTimer();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::pair<Instant, std::uint64_t>, std::shared_ptr<Sleeper>> sleepers_;
  std::uint64_t nextSequence_ = 0;
  bool stopping_ = false;
  std::thread timer_;
};

}  // namespace vesk::platform
