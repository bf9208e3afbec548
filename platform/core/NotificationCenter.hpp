#pragma once

// The in-process notification registry: named, payload-free notifications
// that any thread posts and observers receive synchronously, on the posting
// thread, in the order they registered. Safe for concurrent use from several
// threads without outside locking; no lock is held while an observer runs.

#include <functional>
#include <string>

#include "platform/core/Observation.hpp"

namespace vesk::platform {

struct NotificationName {
  std::string rawValue;

  friend bool operator==(const NotificationName&, const NotificationName&) = default;
};

class NotificationCenter {
 public:
  // The process's default centre, made on first use and never destroyed.
  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Calls `callback` for every later post of `name` until the handle goes.
  [[nodiscard]] Observation addObserver(const NotificationName& name, std::function<void()> callback);

  // Calls the name's observers before returning.
  void post(const NotificationName& name) const;

 private:
  ObserverRegistry<std::string> registry_;
};

}  // namespace vesk::platform
