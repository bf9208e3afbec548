#pragma once

// `co_await ResumeOn(executor);` moves the awaiting coroutine onto
// `executor`: it goes on at once when it already runs there (or when the
// executor is null), else it resumes as a job posted there.

#include <coroutine>

#include "platform/core/Executor.hpp"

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

}  // namespace vesk::platform
