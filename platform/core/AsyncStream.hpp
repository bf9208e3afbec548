#pragma once

// A stream of values from producers on any thread to one consuming coroutine.
//
//   auto [stream, continuation] = AsyncStream<int>::makeStream();
//   continuation.yield(1);            // any thread
//   continuation.finish();            // any thread; later yields are dropped
//   while (auto value = co_await stream.next()) use(*value);
//
// The buffer is unbounded and values come out in the order they were
// yielded. next() gives none once the stream is finished and its buffer is
// drained. The consumer resumes on the executor it awaited from. A consumer
// whose task is cancelled gets none at once and the stream ends for good, as
// if finished. Copies of a Continuation feed the same stream; when the last
// one is destroyed, the stream finishes. Only one coroutine may await next()
// at a time. The stream may be let go at any time: a task next() handed out
// holds the stream's shared state, never the stream.

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/core/Executor.hpp"
#include "platform/core/Resumption.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {

template <class T>
class AsyncStream {
  struct State;

 public:
  class Continuation {
   public:
    // Queues `value` for the consumer; dropped once the stream is finished.
    void yield(T value) const { finisher_->state->yield(std::move(value)); }
    // Ends the stream after the values already queued.
    void finish() const { finisher_->state->finish(); }

   private:
    friend class AsyncStream;

    // Finishes the stream when the last copy of the continuation goes.
    struct Finisher {
      explicit Finisher(std::shared_ptr<State> s) : state(std::move(s)) {}
      Finisher(const Finisher&) = delete;
      Finisher& operator=(const Finisher&) = delete;
      ~Finisher() { state->finish(); }
      std::shared_ptr<State> state;
    };

    explicit Continuation(std::shared_ptr<State> state) : finisher_(std::make_shared<Finisher>(std::move(state))) {}

    std::shared_ptr<Finisher> finisher_;
  };

  static std::pair<AsyncStream, Continuation> makeStream() {
    auto state = std::make_shared<State>();
    return {AsyncStream(state), Continuation(state)};
  }

  AsyncStream(AsyncStream&&) noexcept = default;
  AsyncStream& operator=(AsyncStream&&) noexcept = default;
  AsyncStream(const AsyncStream&) = delete;
  AsyncStream& operator=(const AsyncStream&) = delete;

  // The next value, or none when the stream has ended. The task keeps the
  // stream's state alive, so the AsyncStream object may move meanwhile.
  Task<std::optional<T>> next() { return nextOf(state_); }

 private:
  struct State : std::enable_shared_from_this<State> {
    std::mutex mutex;
    std::deque<T> buffer;
    bool finished = false;
    // The consumer waiting for a value.
    std::shared_ptr<detail::Resumption> waiter;

    void yield(T value) {
      std::unique_lock lock(mutex);
      if (finished) return;
      buffer.push_back(std::move(value));
      wake(lock);
    }

    void finish() {
      std::unique_lock lock(mutex);
      finished = true;
      wake(lock);
    }

    // The consumer's task was cancelled while it waited: the stream ends for
    // good. The cancellation resumes the consumer itself.
    void cancel(const detail::Resumption* cancelled) {
      std::lock_guard lock(mutex);
      endForCancellation();
      if (waiter.get() == cancelled) waiter.reset();
    }

    // Called with the lock held.
    void endForCancellation() {
      finished = true;
      buffer.clear();
    }

    // Resumes the waiting consumer, if any, after letting the lock go: a
    // consumer resumed inline may await next() again at once. One whose
    // cancellation came first is left to it.
    void wake(std::unique_lock<std::mutex>& lock) {
      if (!waiter) return;
      const std::shared_ptr<detail::Resumption> woken = std::move(waiter);
      waiter.reset();
      lock.unlock();
      woken->fire();
    }

    // Called with the lock held.
    bool ready() const { return finished || !buffer.empty(); }

    std::optional<T> take(bool cancelled) {
      std::lock_guard lock(mutex);
      if (cancelled) endForCancellation();
      if (buffer.empty()) return std::nullopt;
      T value = std::move(buffer.front());
      buffer.pop_front();
      return value;
    }
  };

  class NextAwaiter {
   public:
    explicit NextAwaiter(State& state) : state_(state) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> awaiter) {
      return suspend(awaiter, detail::cancellationOf(awaiter));
    }

    // A consumer its cancellation resumed gets none, even when a value came
    // in the same moment: the stream has ended for good.
    std::optional<T> await_resume() { return state_.take(resumption_ && resumption_->wasCancelled()); }

   private:
    bool suspend(std::coroutine_handle<> awaiter, std::shared_ptr<detail::CancellationState> cancellation) {
      std::unique_lock lock(state_.mutex);
      if (!state_.finished && cancellation && cancellation->isCancelled()) state_.endForCancellation();
      if (state_.ready()) return false;
      auto resumption = std::make_shared<detail::Resumption>(awaiter, Executor::current());
      // The cancellation's handler holds the resumption while it withdraws
      // it, so the address names this wait alone.
      const std::weak_ptr<State> weak = state_.weak_from_this();
      auto withdraw = [weak, which = resumption.get()] {
        if (const auto state = weak.lock()) state->cancel(which);
      };
      // Registered under the stream's lock, which the cancellation's
      // withdrawal takes: it resumes the consumer only once the waiter is in
      // place and this call has returned.
      resumption_ = resumption;
      if (!resumption->listen(std::move(cancellation), std::move(withdraw))) {
        // Cancelled between the check above and now.
        resumption_.reset();
        state_.endForCancellation();
        return false;
      }
      state_.waiter = std::move(resumption);
      return true;
    }

    State& state_;
    std::shared_ptr<detail::Resumption> resumption_;
  };

  static Task<std::optional<T>> nextOf(std::shared_ptr<State> state) {
    NextAwaiter awaiter(*state);
    co_return co_await awaiter;
  }

  explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace vesk::platform
