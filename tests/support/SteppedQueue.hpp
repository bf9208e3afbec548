#pragma once

// An executor that a test steps one job at a time, on the test's own thread,
// for interleavings a queue run until idle would step over: runNext() runs
// the oldest job, runNewest() the job posted last, ahead of the others (the
// order a pool of several threads may take them in). When no job is queued,
// both first wait for the work running elsewhere (a pool job that will post
// back, as background() does) to post its job. A wait gives up after ten
// seconds and throws, so a broken interleaving fails instead of hanging.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/core/Executor.hpp"
#include "tests/support/QueuedExecutor.hpp"

namespace vesk::testing {

class SteppedQueue final : public QueuedExecutor {
 public:

  // Runs the oldest job; false when none is queued and none will be posted
  // back.
  bool runNext() { return run(false); }
  // Runs the newest job; false as runNext().
  bool runNewest() { return run(true); }

  // Runs jobs, those they post included, until none is queued and none will
  // be posted back. Gives the number of jobs run.
  std::size_t runUntilIdle() {
    std::size_t count = 0;
    while (runNext()) ++count;
    return count;
  }

  std::size_t queued() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  bool run(bool newest) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !jobs_.empty() || outsideWork_ == 0; })) {
        throw std::runtime_error("work running elsewhere never posted back");
      }
      if (jobs_.empty()) return false;
      if (newest) {
        job = std::move(jobs_.back());
        jobs_.pop_back();
      } else {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    const CurrentScope scope(this);
    job();
    return true;
  }

};

}  // namespace vesk::testing
