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
//
// Work that may block for minutes (a long poll) must not hold one of the
// pool's few threads: onOwnThread(fn) runs it the same way on a thread
// started for it alone, which ends with the work.

#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Executor.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {

// A fixed set of threads taking jobs in the order they were posted.
class BackgroundPool : public Executor {
 public:
  explicit BackgroundPool(std::size_t threadCount);
  // Runs the jobs still queued, then joins the threads.
  ~BackgroundPool() override;

  void post(std::function<void()> job) override;

  // The process's pool behind background().
  static BackgroundPool& shared();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

namespace detail {

// Runs a callable that lives in the awaiting frame; holds only a reference.
template <class F>
class BackgroundAwaiter {
 public:
  using Result = std::invoke_result_t<F&>;

  // A null pool runs the work on a thread of its own.
  BackgroundAwaiter(BackgroundPool* pool, F& fn) : pool_(pool), fn_(fn) {}

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> awaiter) {
    Executor* const home = Executor::current();
    if (home) home->beginOutsideWork();
    auto job = [this, awaiter, home] {
      try {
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
        home->post([awaiter] { awaiter.resume(); });
        home->endOutsideWork();
      } else {
        awaiter.resume();
      }
    };
    if (pool_) {
      pool_->post(std::move(job));
    } else {
      std::thread(std::move(job)).detach();
    }
  }

  Result await_resume() {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<Result>) return std::move(*value_);
  }

 private:
  BackgroundPool* pool_;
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
  detail::BackgroundAwaiter<F> work(&BackgroundPool::shared(), fn);
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    co_await work;
  } else {
    co_return co_await work;
  }
}

// background(fn) on a thread started for this one call, for work that may
// block far longer than a pool thread should be held. The same lvalue rule.
template <class F>
Task<std::invoke_result_t<F&>> onOwnThread(F& fn) {
  detail::BackgroundAwaiter<F> work(nullptr, fn);
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    co_await work;
  } else {
    co_return co_await work;
  }
}

}  // namespace vesk::platform
