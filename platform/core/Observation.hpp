#pragma once

// A small observer registry for observable models. Observers follow one
// member; they are told synchronously, on the thread that changed the member,
// and only when its value really changed. An observer is removed when its
// Observation handle goes away, and is never called after that.

#include <functional>
#include <memory>
#include <mutex>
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

// `Member` is the model's enumeration of its observable members.
template <class Member>
class ObserverRegistry {
 public:
  ObserverRegistry() : state_(std::make_shared<State>()) {}
  ObserverRegistry(const ObserverRegistry&) = delete;
  ObserverRegistry& operator=(const ObserverRegistry&) = delete;

  [[nodiscard]] Observation observe(Member member, std::function<void()> onChange) {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t id = ++state_->nextID;
    state_->entries.push_back({id, member, std::make_shared<std::function<void()>>(std::move(onChange))});
    std::weak_ptr<State> weak = state_;
    return Observation([weak, id] {
      if (auto state = weak.lock()) {
        std::lock_guard lock(state->mutex);
        std::erase_if(state->entries, [id](const Entry& e) { return e.id == id; });
      }
    });
  }

  // Tells the member's observers, in the order they registered. An observer
  // removed by an earlier one during the same round is not called.
  void notify(Member member) const {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> targets;
    {
      std::lock_guard lock(state_->mutex);
      for (const Entry& e : state_->entries) {
        if (e.member == member) targets.emplace_back(e.id, e.callback);
      }
    }
    for (const auto& [id, callback] : targets) {
      if (isRegistered(id)) (*callback)();
    }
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
  struct Entry {
    std::uint64_t id;
    Member member;
    std::shared_ptr<std::function<void()>> callback;
  };
  struct State {
    std::mutex mutex;
    std::uint64_t nextID = 0;
    std::vector<Entry> entries;
  };

  bool isRegistered(std::uint64_t id) const {
    std::lock_guard lock(state_->mutex);
    for (const Entry& e : state_->entries) {
      if (e.id == id) return true;
    }
    return false;
  }

  std::shared_ptr<State> state_;
};

}  // namespace vesk::platform
