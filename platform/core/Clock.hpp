#pragma once

// Time for coroutines. A Clock tells the current instant and lets a coroutine
// sleep until a deadline; the sleeper resumes on the executor it was running
// on. Durations are integer nanoseconds.
//
//   co_await clock.sleep(std::chrono::milliseconds(500));
//
// A sleep throws CancellationError when its task is cancelled before or
// during it. MonotonicClock is the real one; ManualClock lets a test move time
// by hand. Implementations are safe to use from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/core/Executor.hpp"
#include "platform/core/Resumption.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {

class MainQueue;

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  // One suspended sleep, as a clock keeps it until its deadline.
  class Sleeper {
   public:
    Sleeper(Instant deadline, std::shared_ptr<detail::Resumption> resumption)
        : deadline_(deadline), resumption_(std::move(resumption)) {}

    Instant deadline() const { return deadline_; }

    // Called by the clock when the deadline has come (after it has dropped
    // the sleeper): resumes the sleep unless cancellation came first.
    void fire() { resumption_->fire(); }

   private:
    friend class Clock;

    const Instant deadline_;
    const std::shared_ptr<detail::Resumption> resumption_;
    // Its place in scheduling order among the clock's sleepers, which with
    // the deadline is its key there: set by the clock, under its lock, when
    // it keeps the sleeper, so unschedule finds it without a search.
    std::uint64_t sequence_ = 0;
  };

  class SleepAwaiter {
   public:
    SleepAwaiter(Clock& clock, Instant deadline) : clock_(clock), deadline_(deadline) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> awaiter) {
      return suspend(awaiter, detail::cancellationOf(awaiter));
    }

    void await_resume() const {
      if (cancelledEarly_ || (resumption_ && resumption_->wasCancelled())) throw CancellationError();
    }

   private:
    bool suspend(std::coroutine_handle<> awaiter, std::shared_ptr<detail::CancellationState> cancellation);

    Clock& clock_;
    Instant deadline_;
    bool cancelledEarly_ = false;
    std::shared_ptr<detail::Resumption> resumption_;
  };

  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  virtual Instant now() const = 0;

  // A deadline already reached does not suspend (unless the task is
  // cancelled, which throws).
  SleepAwaiter sleepUntil(Instant deadline) { return SleepAwaiter(*this, deadline); }
  SleepAwaiter sleep(Duration duration) { return SleepAwaiter(*this, now() + duration); }

 protected:
  // Keeps the sleeper until its deadline, then drops it and calls fire().
  // A sleeper already cancelled may be ignored.
  virtual void schedule(std::shared_ptr<Sleeper> sleeper) = 0;
  // Drops a sleeper that was cancelled; nothing when it is not kept.
  virtual void unschedule(const Sleeper& sleeper) = 0;

  static bool isSettled(const Sleeper& sleeper) { return sleeper.resumption_->isSettled(); }

  // Sleepers in the order they fire: by deadline, then in the order they
  // were scheduled.
  using SleeperKey = std::pair<Instant, std::uint64_t>;
  using SleeperMap = std::map<SleeperKey, std::shared_ptr<Sleeper>>;

  // Keeps `sleeper` as the `sequence`th scheduled; `sequence` is never used
  // again by the clock. Call under the clock's lock.
  static void keep(SleeperMap& sleepers, std::shared_ptr<Sleeper> sleeper, std::uint64_t sequence);
  // Drops `sleeper` when `sleepers` holds it (not when it has fired, nor
  // when its cancellation came before it was kept). Call under the clock's
  // lock.
  static void drop(SleeperMap& sleepers, const Sleeper& sleeper);
};

// A real clock: reads the instant from the system and wakes sleeps from one
// timer thread.
class TimerClock : public Clock {
 public:
  // Sleeps still pending are never resumed.
  ~TimerClock() override;

  Instant now() const final { return read_(); }

 protected:
  // `read` tells the instant. The timer thread waits on the monotonic clock:
  // without `longestWait`, until the first deadline itself (right when
  // `read` counts as the monotonic clock does); with it, at most that long
  // before reading the instant again.
  TimerClock(Instant (*read)(), std::optional<Duration> longestWait);

  void schedule(std::shared_ptr<Sleeper> sleeper) final;
  void unschedule(const Sleeper& sleeper) final;

 private:
  void runTimer();

  Instant (*const read_)();
  const std::optional<Duration> longestWait_;
  std::mutex mutex_;
  std::condition_variable wake_;
  SleeperMap sleepers_;
  std::uint64_t nextSequence_ = 0;
  bool stopping_ = false;
  std::thread timer_;
};

// The system's monotonic clock.
class MonotonicClock final : public TimerClock {
 public:
  MonotonicClock();

  static MonotonicClock& shared();
};

// A clock that moves only when a test says so.
class ManualClock : public Clock {
 public:
  // With a queue, every woken sleeper's job is run (queue.runUntilIdle()) before
  // the next sleeper fires, so a task woken at one deadline can sleep again in
  // time for the next.
  explicit ManualClock(MainQueue* queue = nullptr, Instant start = Instant{});

  Instant now() const override;

  // Moves time forward by `duration` (not negative). Sleepers whose deadline
  // falls within are fired one at a time, in deadline order (the order they
  // began sleeping for equal deadlines), with now() at each one's deadline;
  // sleeps begun meanwhile are fired too when they fall within. Ends with
  // now() at the old now() plus `duration`. Call it from outside the queue.
  void advance(Duration duration);

  // Sleepers waiting for their deadline.
  std::size_t sleeperCount() const;

 protected:
  void schedule(std::shared_ptr<Sleeper> sleeper) override;
  void unschedule(const Sleeper& sleeper) override;

 private:
  MainQueue* queue_;
  mutable std::mutex mutex_;
  Instant now_;
  SleeperMap sleepers_;
  std::uint64_t nextSequence_ = 0;
};

}  // namespace vesk::platform
