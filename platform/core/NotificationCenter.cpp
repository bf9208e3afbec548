#include "platform/core/NotificationCenter.hpp"

#include <utility>

namespace vesk::platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed, so observers on other threads may outlive static
  // destruction at exit.
  static NotificationCenter* const center = new NotificationCenter;
  return *center;
}

Observation NotificationCenter::addObserver(const NotificationName& name, std::function<void()> callback) {
  return registry_.observe(name.rawValue, std::move(callback));
}

void NotificationCenter::post(const NotificationName& name) const {
  registry_.notify(name.rawValue);
}

}  // namespace vesk::platform
