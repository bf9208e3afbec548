#pragma once

// The one-shot resumption behind every await that a cancellation can cut
// short: a join, a sleep, a stream's next value.
//
// A suspended coroutine waits for one event (the awaited task's end, a
// deadline, a value) and also hears its own task's cancellation. Exactly one
// of the two resumes it: whichever settles the resumption first, through one
// compare-and-swap; the other finds it settled and leaves it alone. The
// winner drops what the loser registered (the event's side drops the
// cancellation handler; the cancellation's side calls the waiter's withdraw,
// which takes it out of wherever the event would find it), and the coroutine
// always resumes on the executor it suspended on, never inside the call that
// settled it unless it has none.
//
// The awaiter's side, in order:
//
//   auto resumption = std::make_shared<Resumption>(handle, Executor::current());
//   if (!resumption->listen(cancellation, withdraw)) ...  // already cancelled: go on, throw
//   try {
//     publish(resumption);                              // where the event finds it
//   } catch (...) {
//     if (resumption->claim()) throw;                   // nothing of it is left behind
//     return true;                                      // the cancellation resumes it
//   }
//   return true;                                        // suspended
//
// Once the resumption is published (or listening), the coroutine may resume
// on another thread at any moment: the awaiter object is not touched again,
// except through a claim that succeeded.

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Cancellation.hpp"
#include "platform/core/Executor.hpp"

namespace vesk::platform::detail {

// Resumes `handle` on `executor`, or right here when there is none.
inline void resumeOn(Executor* executor, std::coroutine_handle<> handle) {
  if (executor) {
    executor->post([handle] { handle.resume(); });
  } else {
    handle.resume();
  }
}

class Resumption : public std::enable_shared_from_this<Resumption> {
 public:
  Resumption(std::coroutine_handle<> handle, Executor* executor) : handle_(handle), executor_(executor) {}
  Resumption(const Resumption&) = delete;
  Resumption& operator=(const Resumption&) = delete;

  // Hears `cancellation` from now on (nothing when it is null): its cancel
  // settles the resumption as cancelled, calls `withdraw`, then resumes the
  // coroutine. False, with nothing registered, when the token is already
  // cancelled. Called once, before the resumption is published; it must be
  // owned by a shared_ptr.
  bool listen(std::shared_ptr<const CancellationToken> cancellation, std::function<void()> withdraw) {
    if (!cancellation) return true;
    const std::weak_ptr<Resumption> weak = weak_from_this();
    const std::uint64_t handler = cancellation->addHandler([weak, withdraw = std::move(withdraw)] {
      const std::shared_ptr<Resumption> self = weak.lock();
      if (!self || !self->settle(cancelled)) return;
      if (withdraw) withdraw();
      resumeOn(self->executor_, self->handle_);
    });
    if (handler == 0) return false;
    cancellation_ = std::move(cancellation);
    handler_ = handler;
    return true;
  }

  // The event: resumes the coroutine on its executor and drops the
  // cancellation handler. False, doing nothing, when the cancellation came
  // first.
  bool fire() {
    if (!claim()) return false;
    resumeOn(executor_, handle_);
    return true;
  }

  // Settles the resumption for the awaiter itself, which goes on without
  // being resumed (its event came while it was suspending, or publishing it
  // failed), and drops the cancellation handler. False when the cancellation
  // came first: it resumes the coroutine, so the awaiter must stay suspended.
  bool claim() {
    if (!settle(fired)) return false;
    if (cancellation_) cancellation_->removeHandler(handler_);
    return true;
  }

  // True once the cancellation has settled the resumption (and resumes, or
  // has resumed, the coroutine).
  bool wasCancelled() const { return state_.load(std::memory_order_acquire) == cancelled; }

  // True once either side has settled it.
  bool isSettled() const { return state_.load(std::memory_order_acquire) != pending; }

 private:
  enum : int { pending, fired, cancelled };

  bool settle(int outcome) {
    int expected = pending;
    return state_.compare_exchange_strong(expected, outcome, std::memory_order_acq_rel);
  }

  const std::coroutine_handle<> handle_;
  Executor* const executor_;
  std::atomic<int> state_{pending};
  // Set by listen() before the resumption is published, so the event's side
  // sees them through whatever publishes it.
  std::shared_ptr<const CancellationToken> cancellation_;
  std::uint64_t handler_ = 0;
};

}  // namespace vesk::platform::detail
