#pragma once

// A small observer registry for observable models. Observers follow one
// member; they are told synchronously, on the thread that changed the member,
// and only when its value really changed. An observer is removed when its
// Observation handle goes away, and is never called after that.

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::platform {

// Keeps one registration alive; dropping or reset() removes it.
class Observation {
 public:
  Observation() = default;
  explicit Observation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;
  Observation(Observation&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Observation& operator=(Observation&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  ~Observation() { reset(); }

  void reset() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }

 private:
  std::function<void()> cancel_;
};

// `Member` is the model's enumeration of its observable members. Safe from
// any thread: no lock is held while an observer runs, so an observer may
// observe, remove and notify freely.
template <class Member>
class ObserverRegistry {
 public:
  ObserverRegistry() : state_(std::make_shared<State>()) {}
  ObserverRegistry(const ObserverRegistry&) = delete;
  ObserverRegistry& operator=(const ObserverRegistry&) = delete;

  // Removal through the handle is synchronous: once it returns, the observer
  // is not running on any other thread and is never called again. Removed
  // from inside its own call (on that thread), it returns at once and the
  // running call finishes. An observer must therefore not remove another one
  // that is waiting, on another thread, for something the remover holds.
  [[nodiscard]] Observation observe(Member member, std::function<void()> onChange) {
    auto slot = std::make_shared<Slot>(member, std::move(onChange));
    {
      std::lock_guard lock(state_->mutex);
      state_->slots.push_back(slot);
    }
    std::weak_ptr<State> weak = state_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Observation([weak, weakSlot] {
      const auto state = weak.lock();
      const auto slot = weakSlot.lock();
      if (state && slot) state->remove(*slot);
    });
  }

  // Tells the member's observers, in the order they registered. An observer
  // removed by an earlier one during the same round is not called.
  void notify(Member member) const {
    std::vector<std::shared_ptr<Slot>> targets;
    {
      std::lock_guard lock(state_->mutex);
      for (const auto& slot : state_->slots) {
        if (slot->member == member) targets.push_back(slot);
      }
    }
    for (const auto& slot : targets) state_->call(*slot);
  }

  // Assigns and tells the member's observers, only when the value differs.
  template <class T, class U>
  bool update(T& stored, U&& value, Member member) {
    if (stored == value) return false;
    stored = std::forward<U>(value);
    notify(member);
    return true;
  }

 private:
  struct Slot {
    Slot(Member m, std::function<void()> c) : member(m), callback(std::move(c)) {}
    const Member member;
    const std::function<void()> callback;
    // Guarded by the state's mutex: whether the observer is gone, and the
    // threads running it now (one entry per call, so nested calls count).
    bool removed = false;
    std::vector<std::thread::id> running;
  };

  struct State {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::shared_ptr<Slot>> slots;

    void call(Slot& slot) {
      const auto self = std::this_thread::get_id();
      {
        std::lock_guard lock(mutex);
        if (slot.removed) return;
        slot.running.push_back(self);
      }
      struct Done {
        State& state;
        Slot& slot;
        std::thread::id self;
        ~Done() {
          std::lock_guard lock(state.mutex);
          slot.running.erase(std::find(slot.running.begin(), slot.running.end(), self));
          if (slot.removed) state.finished.notify_all();
        }
      } done{*this, slot, self};
      slot.callback();
    }

    void remove(Slot& slot) {
      const auto self = std::this_thread::get_id();
      std::unique_lock lock(mutex);
      slot.removed = true;
      std::erase_if(slots, [&slot](const std::shared_ptr<Slot>& s) { return s.get() == &slot; });
      finished.wait(lock, [&slot, self] {
        return std::all_of(slot.running.begin(), slot.running.end(), [self](std::thread::id t) { return t == self; });
      });
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace vesk::platform
