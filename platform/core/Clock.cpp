#include "platform/core/Clock.hpp"

#include <algorithm>
#include <cassert>

#include "platform/core/MainQueue.hpp"

namespace vesk::platform {

bool Clock::SleepAwaiter::suspend(std::coroutine_handle<> awaiter,
                                  std::shared_ptr<detail::CancellationState> cancellation) {
  if (cancellation && cancellation->isCancelled()) {
    cancelledEarly_ = true;
    return false;
  }
  if (deadline_ <= clock_.now()) return false;

  auto resumption = std::make_shared<detail::Resumption>(awaiter, Executor::current());
  auto sleeper = std::make_shared<Sleeper>(deadline_, resumption);
  resumption_ = resumption;
  // Taken before the cancellation handler exists: once it does, a cancel on
  // another thread may resume the sleep and end the frame holding this awaiter.
  Clock* const clock = &clock_;
  const std::weak_ptr<Sleeper> weak = sleeper;
  auto withdraw = [clock, weak] {
    if (const auto sleeper = weak.lock()) clock->unschedule(*sleeper);
  };
  if (!resumption->listen(std::move(cancellation), std::move(withdraw))) {
    resumption_.reset();
    cancelledEarly_ = true;
    return false;
  }
  // From here the sleep may be resumed on another thread at any moment, so
  // this awaiter is not touched again.
  try {
    clock->schedule(std::move(sleeper));
  } catch (...) {
    // Not kept (no room for it): the failure reaches the coroutine and
    // nothing of the sleep is left on its token, unless the cancellation has
    // taken it first and resumes it.
    if (resumption->claim()) throw;
  }
  return true;
}

void Clock::keep(SleeperMap& sleepers, std::shared_ptr<Sleeper> sleeper, std::uint64_t sequence) {
  sleeper->sequence_ = sequence;
  const SleeperKey key{sleeper->deadline_, sequence};
  sleepers.emplace(key, std::move(sleeper));
}

void Clock::drop(SleeperMap& sleepers, const Sleeper& sleeper) {
  // Found by its key alone, so dropping one of many sleepers that share a
  // deadline costs no more than dropping one alone. The entry under that key
  // is checked to be this sleeper: one cancelled before it was kept still
  // has its first sequence number, which may be another's.
  const auto it = sleepers.find({sleeper.deadline_, sleeper.sequence_});
  if (it != sleepers.end() && it->second.get() == &sleeper) sleepers.erase(it);
}

TimerClock::TimerClock(Instant (*read)(), std::optional<Duration> longestWait)
    : read_(read), longestWait_(longestWait), timer_([this] { runTimer(); }) {}

TimerClock::~TimerClock() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  timer_.join();
}

void TimerClock::schedule(std::shared_ptr<Sleeper> sleeper) {
  std::lock_guard lock(mutex_);
  if (isSettled(*sleeper)) return;
  keep(sleepers_, std::move(sleeper), nextSequence_++);
  wake_.notify_all();
}

void TimerClock::unschedule(const Sleeper& sleeper) {
  std::lock_guard lock(mutex_);
  drop(sleepers_, sleeper);
}

void TimerClock::runTimer() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (sleepers_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto first = sleepers_.begin();
    // A copy: while the wait lets the lock go, a cancelled sleeper's entry
    // (and the deadline in it) may be erased.
    const Instant deadline = first->first.first;
    const Instant current = read_();
    if (deadline > current) {
      if (longestWait_) {
        wake_.wait_for(lock, std::min(deadline - current, *longestWait_));
      } else {
        wake_.wait_until(lock, deadline);
      }
      continue;
    }
    const std::shared_ptr<Sleeper> due = first->second;
    sleepers_.erase(first);
    lock.unlock();
    due->fire();
    lock.lock();
  }
}

namespace {

Clock::Instant steadyNow() { return std::chrono::time_point_cast<Clock::Duration>(std::chrono::steady_clock::now()); }

}  // namespace

MonotonicClock::MonotonicClock() : TimerClock(&steadyNow, std::nullopt) {}

MonotonicClock& MonotonicClock::shared() {
  static MonotonicClock clock;
  return clock;
}

ManualClock::ManualClock(MainQueue* queue, Instant start) : queue_(queue), now_(start) {}

Clock::Instant ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::advance(Duration duration) {
  assert(duration >= Duration::zero());
  Instant target;
  {
    std::lock_guard lock(mutex_);
    target = now_ + duration;
  }
  for (;;) {
    std::shared_ptr<Sleeper> due;
    {
      std::lock_guard lock(mutex_);
      const auto first = sleepers_.begin();
      if (first == sleepers_.end() || first->first.first > target) {
        now_ = target;
        return;
      }
      if (first->first.first > now_) now_ = first->first.first;
      due = first->second;
      sleepers_.erase(first);
    }
    due->fire();
    if (queue_) queue_->runUntilIdle();
  }
}

std::size_t ManualClock::sleeperCount() const {
  std::lock_guard lock(mutex_);
  return sleepers_.size();
}

void ManualClock::schedule(std::shared_ptr<Sleeper> sleeper) {
  std::lock_guard lock(mutex_);
  if (isSettled(*sleeper)) return;
  keep(sleepers_, std::move(sleeper), nextSequence_++);
}

void ManualClock::unschedule(const Sleeper& sleeper) {
  std::lock_guard lock(mutex_);
  drop(sleepers_, sleeper);
}

}  // namespace vesk::platform
