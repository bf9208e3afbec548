#pragma once

// The process's authenticated wrappers, one per control-plane origin, so
// that every caller with the same origin shares one session refresher and
// with it one refresh in flight. Wrappers are kept for the life of the
// process.

#include <functional>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"

namespace vesk {

struct SharedControlPlane {
  SharedControlPlane() = delete;

  using Make = std::function<std::optional<AuthenticatedControlPlane>()>;

  // The wrapper kept for `origin`, or the one `make` gives, now kept. The
  // key is the origin's scheme, "://" and host exactly as the origin holds
  // them: origins that differ only in letter case get separate wrappers.
  // When `make` gives nothing, nothing is kept and the next call asks again.
  // Safe from any thread: callers are serialised on one lock, held while
  // `make` runs so that one origin never gets two wrappers; `make` must
  // therefore be quick and must not call plane() itself.
  static std::optional<AuthenticatedControlPlane> plane(const ControlPlaneOrigin& origin, const Make& make);

  // The key plane() files a wrapper under.
  static std::string key(const ControlPlaneOrigin& origin);
};

}  // namespace vesk
