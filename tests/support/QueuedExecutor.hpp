#pragma once

// What the executors that tests run have in common: a queue of jobs posted
// from any thread, and a count of the work running elsewhere that will post
// back when it ends (a background job awaited from here), so that whoever
// runs the queue can tell "idle" from "waiting for that work". How the jobs
// are run is the subclass's.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/core/Executor.hpp"

namespace vesk::testing {

class QueuedExecutor : public platform::Executor {
 public:
  void post(std::function<void()> job) override {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
  }
  void beginOutsideWork() override {
    std::lock_guard lock(mutex_);
    ++outsideWork_;
  }
  void postEndingOutsideWork(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    --outsideWork_;
    changed_.notify_all();
  }

 protected:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  int outsideWork_ = 0;
};

}  // namespace vesk::testing
