#pragma once

// `co_await ResumeOn(executor);` moves the awaiting coroutine onto
// `executor`: it goes on at once when it already runs there (or when the
// executor is null), else it resumes as a job posted there.
//
// `co_return co_await endOn(caller, std::move(body));` awaits `body` and then
// moves onto `caller` however the body ended, with its result or its error:
// a coroutine that hopped to another executor goes back before anything of
// the body reaches its own awaiter. Given a started task's handle, it awaits
// the handle so: the awaiting task's own cancellation included.

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/Executor.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {

class ResumeOn {
 public:
  explicit ResumeOn(Executor* executor) : executor_(executor) {}
  bool await_ready() const noexcept { return !executor_ || Executor::current() == executor_; }
  void await_suspend(std::coroutine_handle<> awaiter) const {
    executor_->post([awaiter] { awaiter.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  Executor* executor_;
};

template <class T>
Task<T> endOn(Executor* executor, Task<T> body) {
  std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(body);
    } else {
      value.emplace(co_await std::move(body));
    }
  } catch (...) {
    // Whatever the body threw is handed on unchanged, only on `executor`.
    error = std::current_exception();
  }
  co_await ResumeOn(executor);
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

namespace detail {

template <class T>
Task<T> joined(TaskHandle<T> handle) {
  if constexpr (std::is_void_v<T>) {
    co_await handle;
  } else {
    co_return co_await handle;
  }
}

}  // namespace detail

template <class T>
Task<T> endOn(Executor* executor, TaskHandle<T> handle) {
  return endOn(executor, detail::joined(std::move(handle)));
}

}  // namespace vesk::platform
