#pragma once

// Blocking work off the calling executor.
//
//   auto readText = [path] { return readWholeFile(path); };
//   const std::string text = co_await background(readText);
//
// runs the function on a small shared thread pool and resumes the awaiting
// coroutine on the executor it was running on (inline on the pool thread when
// it was running on none), with the function's result or its exception. The
// function is a plain callable, never a coroutine; it may capture freely.
// While it runs, currentCancellation() on its thread is the awaiting task's
// token, so a request it sends ends when the task is cancelled.
//
// Network calls go through onNetwork(fn) instead: they block for seconds (a
// long poll for minutes), so they run on a pool of their own that grows with
// the calls in flight, and neither wait behind local file work nor hold it
// up.

#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Cancellation.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {

// Threads taking jobs in the order they were posted: `threadCount` from the
// start, and one more, up to `maximumThreadCount`, whenever a job arrives
// while every thread is busy. Threads stay until the pool ends.
class BackgroundPool : public Executor {
 public:
  explicit BackgroundPool(std::size_t threadCount) : BackgroundPool(threadCount, threadCount) {}
  BackgroundPool(std::size_t threadCount, std::size_t maximumThreadCount);
  // Runs the jobs still queued, then joins the threads.
  ~BackgroundPool() override;

  void post(std::function<void()> job) override;

  std::size_t threadCount() const;

  // The process's pool behind background(): four threads for local work.
  static BackgroundPool& shared();

  // The process's pool behind onNetwork(), growing to networkThreadLimit.
  // It is never destroyed: a long poll still waiting when the process exits
  // must not hold the exit up.
  static BackgroundPool& network();
  static constexpr std::size_t networkThreadLimit = 64;

 private:
  void startThreadLocked();
  void work();

  const std::size_t maximumThreadCount_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

namespace detail {

// Runs a callable that lives in the awaiting frame; holds only a reference.
template <class F>
class BackgroundAwaiter {
 public:
  using Result = std::invoke_result_t<F&>;

  BackgroundAwaiter(BackgroundPool& pool, F& fn) : pool_(pool), fn_(fn) {}

  bool await_ready() const noexcept { return false; }

  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> awaiter) {
    Executor* const home = Executor::current();
    std::shared_ptr<const CancellationToken> cancellation = cancellationOf(awaiter);
    std::function<void()> job = [this, awaiter = std::coroutine_handle<>(awaiter), home,
                                 cancellation = std::move(cancellation)] {
      try {
        const CancellationScope scope(cancellation);
        if constexpr (std::is_void_v<Result>) {
          fn_();
        } else {
          value_.emplace(fn_());
        }
      } catch (...) {
        error_ = std::current_exception();
      }
      // The awaiter may be gone once the coroutine is resumed: from here on
      // only the copies in this job are used.
      if (home) {
        home->postEndingOutsideWork([awaiter] { awaiter.resume(); });
      } else {
        awaiter.resume();
      }
    };
    if (home) home->beginOutsideWork();
    try {
      pool_.post(std::move(job));
    } catch (...) {
      // No job will end the work begun for it (the coroutine goes on here,
      // with the error): end it now, or a queue a test steps waits for good.
      if (home) home->postEndingOutsideWork([] {});
      throw;
    }
  }

  Result await_resume() {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<Result>) return std::move(*value_);
  }

 private:
  BackgroundPool& pool_;
  F& fn_;
  std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> value_;
  std::exception_ptr error_;
};

}  // namespace detail

// Takes the callable by lvalue reference on purpose: g++ 12 destroys a lambda
// with captures (or any aggregate temporary) twice when it is made inside a
// co_await expression, so callers name it on the line before, and the
// awaiting frame keeps it alive while the work runs.
template <class F>
Task<std::invoke_result_t<F&>> background(F& fn) {
  detail::BackgroundAwaiter<F> work(BackgroundPool::shared(), fn);
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    co_await work;
  } else {
    co_return co_await work;
  }
}

// background(fn) on the network pool, for calls that block on the network.
// The same lvalue rule.
template <class F>
Task<std::invoke_result_t<F&>> onNetwork(F& fn) {
  detail::BackgroundAwaiter<F> work(BackgroundPool::network(), fn);
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    co_await work;
  } else {
    co_return co_await work;
  }
}

}  // namespace vesk::platform
