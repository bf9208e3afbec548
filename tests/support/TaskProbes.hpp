#pragma once

// Small probes for tests of the coroutine layer that force an order by hand.
//
// `co_await OwnToken{&token};` gives the cancellation token of the task it
// runs in, without suspending, so a test can register a handler of its own
// there (ahead of an await's, say) or count what is registered.
//
// PostHook is a queue that runs `onPost` once, right after a job is posted
// to it: the moment a resumption has been settled and is on its way.
//
// endingOf(task, &error) runs `task` and keeps how it ended: its error, or
// none when it gave a value.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/Cancellation.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"

namespace vesk::testing {

struct OwnToken {
  std::shared_ptr<platform::CancellationToken>* out;
  bool await_ready() const noexcept { return false; }
  template <class Promise>
  bool await_suspend(std::coroutine_handle<Promise> handle) const {
    *out = platform::detail::cancellationOf(handle);
    return false;
  }
  void await_resume() const noexcept {}
};

// Its jobs run as its own, so what they await resumes here; the test steps
// `queue`.
class PostHook final : public platform::Executor {
 public:
  void post(std::function<void()> job) override {
    queue.post([this, job = std::move(job)] {
      const CurrentScope scope(this);
      job();
    });
    if (onPost) std::exchange(onPost, nullptr)();
  }

  platform::MainQueue queue;
  std::function<void()> onPost;
};

template <class T>
platform::Task<> endingOf(platform::Task<T> task, std::exception_ptr* error) {
  try {
    (void)co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
}

}  // namespace vesk::testing
