#pragma once

// The blocking calls an object has running on other threads (background
// jobs working on its members), owned by that object. Each call runs under a
// cancellation token that the owner's end cancels, and the owner's end waits
// until every call has returned, so no call outlives what it works on.
//
//   platform::Task<Outcome> Owner::operation() {
//     auto work = [this] {
//       const platform::CallGroup::Call call = calls_.enter();
//       return operationNow();
//     };
//     co_return co_await platform::onNetwork(work);
//   }
//
// The owner declares its CallGroup as its last member, so that it is
// destroyed first, while everything the calls use still exists.
//
// Work that may start after its owner is gone (a task of its own that a
// caller no longer waits for, whose job may still sit in a pool's queue when
// the owner ends) reserves its call instead, while the owner is certainly
// there, and enters through the reservation: that touches only the group's
// own bookkeeping, which the reservation keeps alive, and refuses the call
// with CancellationError once the group has ended. The owner's end waits for
// the calls entered, never for a reservation not yet entered: that one may
// be waiting on the very thread that ends the owner.
//
//   auto work = [this, &reservation] {
//     const platform::CallGroup::Call call = reservation.enter();  // before any use of this
//     return operationNow();
//   };

#include <memory>
#include <utility>

#include "platform/core/Cancellation.hpp"
#include "platform/core/ScopeEnd.hpp"

namespace vesk::platform {

class CallGroup {
  // What the calls count on: shared with every call and reservation, so that
  // it outlives the group for those that outlive it.
  struct State;

 public:
  CallGroup();
  // cancelAndWait().
  ~CallGroup();
  CallGroup(const CallGroup&) = delete;
  CallGroup& operator=(const CallGroup&) = delete;

  // One call, on the thread that made it, for its scope's life. Meanwhile
  // the thread's current cancellation is cancelled with the one it replaces
  // (the awaiting task's), with the group's end, and with `also` when given.
  class Call {
   public:
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

   private:
    friend class CallGroup;
    Call(std::shared_ptr<State> state, std::shared_ptr<const CancellationToken> token);

    const std::shared_ptr<State> state_;
    CancellationScope scope_;
  };

  // A call to be entered later, from any thread, whether or not the group
  // (and so its owner) still exists then. Copies name the same reservation;
  // it may be dropped unentered.
  class Reservation {
   public:
    // enter() of the group while it has not ended; once its end has begun,
    // throws CancellationError instead and touches nothing of the owner.
    [[nodiscard]] Call enter(std::shared_ptr<const CancellationToken> also = nullptr) const;

    // Runs `work` on this thread unless the group's end has begun, holding
    // that end back until `work` returns, so that `work` may use the owner.
    // True when it ran. Allocates nothing, so it may run while an exception
    // (a std::bad_alloc) is on its way out. `work` must not end the group.
    template <class Work>
    [[nodiscard]] bool runWhileOpen(Work&& work) const {
      if (!holdOpen()) return false;
      const ScopeEnd release([this] { releaseHold(); });
      std::forward<Work>(work)();
      return true;
    }

   private:
    friend class CallGroup;
    explicit Reservation(std::shared_ptr<State> state) noexcept : state_(std::move(state)) {}

    bool holdOpen() const;
    void releaseHold() const noexcept;

    std::shared_ptr<State> state_;
  };

  [[nodiscard]] Call enter(std::shared_ptr<const CancellationToken> also = nullptr);

  // A call for work that might start only once the owner is gone. Cheap,
  // and allocates nothing: take it where the owner is certainly still there
  // (under the owner's lock, as the work is started).
  [[nodiscard]] Reservation reserve() const noexcept { return Reservation(state_); }

  // Cancels every call, running and to come, and waits until none runs (nor
  // any work a reservation runs while open). The calls end as their work sees
  // the cancellation (a transfer at once). From here on a reservation can no
  // longer be entered. Must not be called from inside a call of this group.
  void cancelAndWait();

 private:
  static Call enter(const std::shared_ptr<State>& state, std::shared_ptr<const CancellationToken> also,
                    bool onlyWhileOpen);

  const std::shared_ptr<State> state_;
};

}  // namespace vesk::platform
