#pragma once

// A one-way gate for coroutines: `co_await gate.wait()` suspends until
// open(), then resumes as a job of the executor the coroutine waited on (at
// once when the gate is already open). Tests hold a fake's await here to
// drive interleavings step by step. Safe from any thread.

#include <coroutine>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/Executor.hpp"

namespace vesk::testing {

class AsyncGate {
 public:
  void open() {
    std::vector<std::pair<std::coroutine_handle<>, platform::Executor*>> waiters;
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      waiters.swap(waiters_);
    }
    for (const auto& [handle, executor] : waiters) {
      if (executor) {
        executor->post([handle = handle] { handle.resume(); });
      } else {
        handle.resume();
      }
    }
  }

  bool isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

  // Coroutines waiting now.
  std::size_t waiting() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
  }

  auto wait() {
    struct Awaiter {
      AsyncGate& gate;
      bool await_ready() const { return gate.isOpen(); }
      bool await_suspend(std::coroutine_handle<> handle) {
        std::lock_guard lock(gate.mutex_);
        if (gate.open_) return false;
        gate.waiters_.emplace_back(handle, platform::Executor::current());
        return true;
      }
      void await_resume() const noexcept {}
    };
    return Awaiter{*this};
  }

 private:
  mutable std::mutex mutex_;
  bool open_ = false;
  std::vector<std::pair<std::coroutine_handle<>, platform::Executor*>> waiters_;
};

}  // namespace vesk::testing
