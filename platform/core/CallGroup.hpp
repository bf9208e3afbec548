#pragma once

// The blocking calls an object has running on other threads (background
// jobs working on its members), owned by that object. Each call runs under a
// cancellation token that the owner's end cancels, and the owner's end waits
// until every call has returned, so no call outlives what it works on.
//
// Work reaches its owner only through a reservation, taken where the owner
// certainly exists (on the caller's thread as the work is made, or under the
// owner's lock), and entered by the work when it runs: the entered call
// gives the owner while it is held, and refuses with CancellationError, not
// touching the owner, once the group has ended. A task an owner hands out
// may run its steps after the owner is gone (tasks are lazy, and a job may
// wait in a pool's queue), so it is made by a plain member function that
// reserves at once and hands the reservation to a static coroutine: with no
// `this` in scope, the compiler lets nothing touch the owner but the
// reservation.
//
//   platform::Task<Outcome> Owner::operation() { return operationTask(calls_.reserve(*this)); }
//
//   // static
//   platform::Task<Outcome> Owner::operationTask(platform::CallGroup::Reserved<Owner> owner) {
//     auto work = [&owner] {
//       const platform::CallGroup::Entered<Owner> entered = owner.enter();
//       return entered->operationNow();
//     };
//     co_return co_await platform::onNetwork(work);
//   }
//
// The owner declares its CallGroup as its last member, so that it is
// destroyed first, while everything the calls use still exists. The owner's
// end waits for the calls entered, never for a reservation not yet entered:
// that one may be waiting on the very thread that ends the owner.

#include <memory>
#include <utility>

#include "platform/core/Cancellation.hpp"
#include "platform/core/ScopeEnd.hpp"

namespace vesk::platform {

class CallGroup {
  // What the calls count on: shared with every call and reservation, so that
  // it outlives the group for those that outlive it.
  struct State;

  // One counted call, on the thread that made it, for its scope's life.
  // Meanwhile the thread's current cancellation is cancelled with the one it
  // replaces (the awaiting task's), with the group's end, and with `also`
  // when given.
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

 public:
  CallGroup();
  // cancelAndWait().
  ~CallGroup();
  CallGroup(const CallGroup&) = delete;
  CallGroup& operator=(const CallGroup&) = delete;

  template <class Owner>
  class Reserved;

  // A call entered through a reservation: the owner, for as long as it is
  // held (the owner's end waits for it). Neither copied nor moved, so it
  // lives in the scope that entered it.
  template <class Owner>
  class Entered {
   public:
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

    Owner* operator->() const noexcept { return owner_; }
    Owner& operator*() const noexcept { return *owner_; }

   private:
    friend class Reserved<Owner>;
    Entered(const std::shared_ptr<State>& state, std::shared_ptr<const CancellationToken> also, Owner& owner)
        : call_(CallGroup::enter(state, std::move(also))), owner_(&owner) {}

    const Call call_;
    Owner* const owner_;
  };

  // A call to be entered later, from any thread, whether or not the group
  // (and so its owner) still exists then: the only way work reaches the
  // owner. Copies name the same reservation; it may be dropped unentered.
  template <class Owner>
  class Reserved {
   public:
    // The owner, entered as a call of the group while it has not ended;
    // once its end has begun, throws CancellationError instead and touches
    // nothing of the owner.
    [[nodiscard]] Entered<Owner> enter(std::shared_ptr<const CancellationToken> also = nullptr) const {
      return Entered<Owner>(state_, std::move(also), *owner_);
    }

    // Runs `work(owner)` on this thread unless the group's end has begun,
    // holding that end back until `work` returns. True when it ran.
    // Allocates nothing, so it may run while an exception (a std::bad_alloc)
    // is on its way out. `work` must not end the group.
    template <class Work>
    [[nodiscard]] bool runWhileOpen(Work&& work) const {
      if (!holdOpen(*state_)) return false;
      const ScopeEnd release([this] { releaseHold(*state_); });
      std::forward<Work>(work)(*owner_);
      return true;
    }

    // Throws CancellationError once the group's end has begun: for a task
    // that must end as cancelled when its owner went while its call ran.
    // Touches nothing of the owner.
    void checkOpen() const {
      if (!runWhileOpen([](Owner&) {})) throw CancellationError();
    }

   private:
    friend class CallGroup;
    Reserved(std::shared_ptr<State> state, Owner& owner) noexcept : state_(std::move(state)), owner_(&owner) {}

    std::shared_ptr<State> state_;
    Owner* owner_;
  };

  // A call of `owner` (whose member this group is) for work that might run
  // only once the owner is gone. Cheap, and allocates nothing: take it where
  // the owner is certainly still there.
  template <class Owner>
  [[nodiscard]] Reserved<Owner> reserve(Owner& owner) const noexcept {
    return Reserved<Owner>(state_, owner);
  }

  // Cancels every call, running and to come, and waits until none runs (nor
  // any work a reservation runs while open). The calls end as their work sees
  // the cancellation (a transfer at once). From here on a reservation can no
  // longer be entered. Must not be called from inside a call of this group.
  void cancelAndWait();

 private:
  // Enters a call unless the group's end has begun.
  static Call enter(const std::shared_ptr<State>& state, std::shared_ptr<const CancellationToken> also);
  static bool holdOpen(State& state);
  static void releaseHold(State& state) noexcept;

  const std::shared_ptr<State> state_;
};

}  // namespace vesk::platform
