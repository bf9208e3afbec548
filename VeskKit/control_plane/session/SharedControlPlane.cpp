#include "VeskKit/control_plane/session/SharedControlPlane.hpp"

#include <map>
#include <mutex>

namespace vesk {

namespace {

struct Planes {
  std::mutex mutex;
  std::map<std::string, AuthenticatedControlPlane> byOrigin;
};

Planes& planes() {
  static Planes* const shared = new Planes();  // never destroyed: used until the process ends
  return *shared;
}

}  // namespace

std::string SharedControlPlane::key(const ControlPlaneOrigin& origin) { return origin.scheme() + "://" + origin.host(); }

std::optional<AuthenticatedControlPlane> SharedControlPlane::plane(const ControlPlaneOrigin& origin, const Make& make) {
  Planes& shared = planes();
  const std::string name = key(origin);
  std::lock_guard lock(shared.mutex);
  if (const auto found = shared.byOrigin.find(name); found != shared.byOrigin.end()) return found->second;
  std::optional<AuthenticatedControlPlane> made = make();
  if (made) shared.byOrigin.emplace(name, *made);
  return made;
}

}  // namespace vesk
