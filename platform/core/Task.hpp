#pragma once

// Coroutine tasks.
//
// Task<T> is a lazy coroutine: nothing runs until it is awaited or spawned.
// Awaiting a Task runs it on the awaiting coroutine's thread and resumes the
// awaiter, by symmetric transfer, when it finishes; its result or exception
// reaches the awaiter. An awaited Task shares the cancellation of the
// coroutine that awaits it.
//
// spawn(executor, task) starts a Task on an executor without waiting and
// gives a TaskHandle: any number of coroutines may await the handle (each
// resumes on its own executor with a copy of the result), and cancel() asks
// the task to stop. Cancellation is cooperative: sleeps throw
// CancellationError, checkCancellation() throws it where the task asks, and
// blocking work run through `background` sees the task's token as
// currentCancellation() (Cancellation.hpp). A coroutine awaiting a handle
// leaves as soon as its own task is cancelled, with CancellationError; the
// awaited task is not cancelled by that: it runs on for its other waiters and
// keeps its outcome for them.
//
// Coroutines are plain functions or members taking their inputs by value;
// lambdas that capture must never be coroutines (their captures die with the
// lambda object, before the coroutine ends). Never make a lambda with
// captures, or an aggregate holding owned memory, inside a co_await
// expression: g++ 12 destroys such a temporary twice. Name it first.

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Cancellation.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/Resumption.hpp"

namespace vesk::platform {

namespace detail {

// The cancellation of one spawned task, shared by every Task it awaits.
using CancellationState = CancellationToken;

struct PromiseBase {
  std::shared_ptr<CancellationState> cancellation;
};

// The cancellation of the coroutine behind `handle`; null for coroutines that
// are not tasks of this layer.
template <class Promise>
std::shared_ptr<CancellationState> cancellationOf(std::coroutine_handle<Promise> handle) {
  if constexpr (std::is_base_of_v<PromiseBase, Promise>) {
    return handle.promise().cancellation;
  } else {
    return nullptr;
  }
}

template <class T>
struct TaskResult {
  std::optional<T> value;
  std::exception_ptr error;

  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskResult<void> {
  std::exception_ptr error;

  void return_void() noexcept {}
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::PromiseBase, detail::TaskResult<T> {
    std::coroutine_handle<> continuation;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Final {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
          if (auto next = self.promise().continuation) return next;
          return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
      };
      return Final{};
    }
    void unhandled_exception() noexcept { this->error = std::current_exception(); }
  };

  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  class Awaiter {
   public:
    explicit Awaiter(std::coroutine_handle<promise_type> task) : task_(task) {}
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> awaiter) noexcept {
      task_.promise().continuation = awaiter;
      task_.promise().cancellation = detail::cancellationOf(awaiter);
      return task_;
    }
    T await_resume() { return task_.promise().take(); }

   private:
    std::coroutine_handle<promise_type> task_;
  };

  // Runs the task to its end, then gives its result or rethrows its error.
  Awaiter operator co_await() && noexcept { return Awaiter(handle_); }

 private:
  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}

  std::coroutine_handle<promise_type> handle_;
};

template <class T>
class TaskHandle;

namespace detail {

// For tests: the joiners a task keeps for its end, so a test can show that a
// joiner its cancellation took away has left nothing behind.
template <class T>
std::size_t waiterCount(const TaskHandle<T>& handle);

// What a spawned task leaves for those who join it.
template <class T>
class JoinState {
 public:
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  std::shared_ptr<CancellationState> cancellation = std::make_shared<CancellationState>();

  void complete(std::optional<Stored> value, std::exception_ptr error) {
    Waiters waiters;
    {
      std::lock_guard lock(mutex_);
      value_ = std::move(value);
      error_ = error;
      done_ = true;
      waiters.swap(waiters_);
    }
    // In the order they joined. A waiter its cancellation has settled
    // meanwhile is left to it.
    for (const auto& entry : waiters) entry.second->fire();
  }

  bool isDone() const {
    std::lock_guard lock(mutex_);
    return done_;
  }

  // The place of a waiter about to be added, taken first so that its
  // withdrawal, registered before it is added, can name it.
  std::uint64_t reserveWaiter() { return nextWaiter_.fetch_add(1, std::memory_order_relaxed); }

  // Adds the waiter at its place. False when the task has already finished
  // (the caller goes on at once). A waiter its cancellation has already
  // settled is not kept.
  bool addWaiter(std::uint64_t place, std::shared_ptr<Resumption> waiter) {
    std::lock_guard lock(mutex_);
    if (done_) return false;
    if (!waiter->isSettled()) waiters_.emplace_hint(waiters_.end(), place, std::move(waiter));
    return true;
  }

  // Drops the waiter at `place`, which its cancellation took away. Costs
  // logarithmic time in the number waiting, so any number of joiners of one
  // task may leave in n log n.
  void removeWaiter(std::uint64_t place) {
    std::lock_guard lock(mutex_);
    waiters_.erase(place);
  }

  // For detail::waiterCount.
  std::size_t waiterCount() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
  }

  T result() const {
    std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<T>) return *value_;
  }

 private:
  mutable std::mutex mutex_;
  bool done_ = false;
  std::optional<Stored> value_;
  std::exception_ptr error_;
  // By place, which is the order they joined in (for waiters on one thread;
  // joins racing on several threads have no order of their own).
  using Waiters = std::map<std::uint64_t, std::shared_ptr<Resumption>>;
  Waiters waiters_;
  std::atomic<std::uint64_t> nextWaiter_{0};
};

// Awaits a spawned task on behalf of a coroutine, which leaves with
// CancellationError as soon as its own task is cancelled.
template <class T>
class JoinAwaiter {
 public:
  explicit JoinAwaiter(std::shared_ptr<JoinState<T>> state) : state_(std::move(state)) {}

  bool await_ready() const noexcept { return false; }

  template <class Promise>
  bool await_suspend(std::coroutine_handle<Promise> awaiter) {
    return suspend(awaiter, cancellationOf(awaiter));
  }

  T await_resume() const {
    if (cancelledEarly_ || (waiter_ && waiter_->wasCancelled())) throw CancellationError();
    return state_->result();
  }

 private:
  bool suspend(std::coroutine_handle<> awaiter, std::shared_ptr<CancellationState> cancellation) {
    if (cancellation && cancellation->isCancelled()) {
      cancelledEarly_ = true;
      return false;
    }
    if (state_->isDone()) return false;

    auto waiter = std::make_shared<Resumption>(awaiter, Executor::current());
    waiter_ = waiter;
    // Taken before the cancellation handler exists: once it does, a cancel on
    // another thread may resume the awaiting coroutine and end the frame
    // holding this awaiter.
    const std::shared_ptr<JoinState<T>> state = state_;
    const std::weak_ptr<JoinState<T>> weakState = state;
    const std::uint64_t place = state->reserveWaiter();
    auto withdraw = [weakState, place] {
      if (const std::shared_ptr<JoinState<T>> state = weakState.lock()) state->removeWaiter(place);
    };
    if (!waiter->listen(std::move(cancellation), std::move(withdraw))) {
      waiter_.reset();
      cancelledEarly_ = true;
      return false;
    }
    // From here the awaiting coroutine may be resumed on another thread at
    // any moment, so this awaiter is not touched again unless this call
    // settles the waiter itself.
    bool added = false;
    try {
      added = state->addWaiter(place, waiter);
    } catch (...) {
      // Not kept (no room for it): unless the cancellation has taken the
      // waiter first, the failure reaches the coroutine and nothing of the
      // wait is left on its token; otherwise the cancellation resumes it.
      if (waiter->claim()) throw;
      return true;
    }
    if (added) return true;
    // The task ended meanwhile: go on at once, unless the cancellation has
    // taken the waiter first (and resumes the coroutine).
    return !waiter->claim();
  }

  std::shared_ptr<JoinState<T>> state_;
  std::shared_ptr<Resumption> waiter_;
  bool cancelledEarly_ = false;
};

// The coroutine that runs a spawned task; its frame frees itself at the end.
struct Detached {
  struct promise_type : PromiseBase {
    Detached get_return_object() { return Detached{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  std::coroutine_handle<promise_type> handle;
};

template <class T>
Detached runDetached(Task<T> task, std::shared_ptr<JoinState<T>> state) {
  std::optional<typename JoinState<T>::Stored> value;
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      value.emplace();
    } else {
      value.emplace(co_await std::move(task));
    }
  } catch (...) {
    error = std::current_exception();
  }
  state->complete(std::move(value), error);
}

}  // namespace detail

// A started task. Copies name the same task; equal handles are the same task.
template <class T = void>
class TaskHandle {
 public:
  bool isDone() const { return state_->isDone(); }

  // Asks the task to stop; it sees the request at its next sleep or
  // checkCancellation(). Safe from any thread.
  void cancel() const { state_->cancellation->cancel(); }

  // Waits for the task and gives a copy of its result, or rethrows its error.
  // The awaiter resumes on the executor it was running on. When the awaiting
  // task is cancelled, before the await or during it, the await throws
  // CancellationError at once (even when the task has already finished),
  // and the task goes on for its other waiters: cancel() alone stops it.
  detail::JoinAwaiter<T> operator co_await() const noexcept { return detail::JoinAwaiter<T>(state_); }

  friend bool operator==(const TaskHandle&, const TaskHandle&) = default;

 private:
  template <class U>
  friend TaskHandle<U> spawn(Executor& executor, Task<U> task);
  template <class U>
  friend std::size_t detail::waiterCount(const TaskHandle<U>& handle);

  explicit TaskHandle(std::shared_ptr<detail::JoinState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::JoinState<T>> state_;
};

template <class T>
std::size_t detail::waiterCount(const TaskHandle<T>& handle) {
  return handle.state_->waiterCount();
}

// Starts `task` on `executor` (its first step runs as a posted job, never
// inline) and gives its handle. The task runs to its end whether or not the
// handle is kept. It has a cancellation of its own; it does not inherit the
// spawner's.
template <class T>
TaskHandle<T> spawn(Executor& executor, Task<T> task) {
  auto state = std::make_shared<detail::JoinState<T>>();
  const detail::Detached runner = detail::runDetached<T>(std::move(task), state);
  runner.handle.promise().cancellation = state->cancellation;
  try {
    executor.post([handle = runner.handle] { handle.resume(); });
  } catch (...) {
    // Never started: its frame, with the task in it, goes here.
    runner.handle.destroy();
    throw;
  }
  return TaskHandle<T>(std::move(state));
}

namespace detail {

template <bool Throws>
struct CancellationCheck {
  bool cancelled = false;
  bool await_ready() const noexcept { return false; }
  template <class Promise>
  bool await_suspend(std::coroutine_handle<Promise> awaiter) noexcept {
    const auto state = cancellationOf(awaiter);
    cancelled = state && state->isCancelled();
    return false;
  }
  auto await_resume() const {
    if constexpr (Throws) {
      if (cancelled) throw CancellationError();
    } else {
      return cancelled;
    }
  }
};

}  // namespace detail

// `co_await checkCancellation();` throws CancellationError when the running
// task has been cancelled.
inline detail::CancellationCheck<true> checkCancellation() { return {}; }

// `co_await isCancelled()` tells whether the running task has been cancelled.
inline detail::CancellationCheck<false> isCancelled() { return {}; }

}  // namespace vesk::platform
