#pragma once

// Runs tasks for tests whose calls block and interleave: an executor with a
// thread of its own, and start(), which spawns a task there and gives a
// future of its result. The executor's destructor waits until no work
// running elsewhere (background or network pool work) can still post back to
// it, then stops its thread, so a test may end as soon as its futures are
// in.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/core/Executor.hpp"
#include "tests/support/QueuedExecutor.hpp"
#include "platform/core/Task.hpp"

namespace vesk::testing {

class TaskRunner final : public QueuedExecutor {
 public:
  TaskRunner() : thread_([this] { work(); }) {}
  ~TaskRunner() override {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return outsideWork_ == 0; });
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }


  // Starts `task` here; the future holds its result.
  template <class T>
  std::future<T> start(platform::Task<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    platform::spawn(*this, deliver<T>(std::move(task), std::move(promise)));
    return future;
  }

  // start(), also giving the handle that cancels the task.
  template <class T>
  std::pair<platform::TaskHandle<>, std::future<T>> startCancellable(platform::Task<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    platform::TaskHandle<> handle = platform::spawn(*this, deliver<T>(std::move(task), std::move(promise)));
    return {handle, std::move(future)};
  }

  // The result of a started task, waiting at most twenty seconds (a hang
  // then throws instead of stalling the suite).
  template <class T>
  static T await(std::future<T>& future) {
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      throw std::runtime_error("task did not finish");
    }
    return future.get();
  }

  // start() and await() in one.
  template <class T>
  T run(platform::Task<T> task) {
    std::future<T> future = start(std::move(task));
    return await(future);
  }

 private:
  template <class T>
  static platform::Task<> deliver(platform::Task<T> task, std::shared_ptr<std::promise<T>> promise) {
    try {
      T value = co_await std::move(task);
      promise->set_value(std::move(value));
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  }

  void work() {
    const CurrentScope scope(this);
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vesk::testing
