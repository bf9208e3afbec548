#include "platform/core/ContinuousClock.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace vesk::platform {

namespace {

constexpr std::chrono::seconds longestWait{1};

}  // namespace

ContinuousClock::ContinuousClock() : timer_([this] { runTimer(); }) {}

ContinuousClock::~ContinuousClock() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  timer_.join();
}

Clock::Instant ContinuousClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

void ContinuousClock::schedule(std::shared_ptr<Sleeper> sleeper) {
  std::lock_guard lock(mutex_);
  if (isSettled(*sleeper)) return;
  const Instant deadline = sleeper->deadline();
  sleepers_.emplace(std::make_pair(deadline, nextSequence_++), std::move(sleeper));
  wake_.notify_all();
}

void ContinuousClock::unschedule(const Sleeper& sleeper) {
  std::lock_guard lock(mutex_);
  for (auto it = sleepers_.lower_bound({sleeper.deadline(), 0});
       it != sleepers_.end() && it->first.first == sleeper.deadline(); ++it) {
    if (it->second.get() == &sleeper) {
      sleepers_.erase(it);
      return;
    }
  }
}

void ContinuousClock::runTimer() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (sleepers_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto first = sleepers_.begin();
    const Instant deadline = first->first.first;
    const Instant current = now();
    if (deadline > current) {
      wake_.wait_for(lock, std::min<Duration>(deadline - current, longestWait));
      continue;
    }
    const std::shared_ptr<Sleeper> due = first->second;
    sleepers_.erase(first);
    lock.unlock();
    due->fire();
    lock.lock();
  }
}

ContinuousClock& ContinuousClock::shared() {
  static ContinuousClock clock;
  return clock;
}

}  // namespace vesk::platform
