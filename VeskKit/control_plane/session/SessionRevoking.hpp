#pragma once

// A revocation of the device's session at the control plane, as sign-out
// runs it.
//
// The caller holds the revoker until the task revoke() handed out has ended
// (sign-out holds its own reference for that long), so an implementation
// may count on itself while its task runs; one that may be let go sooner
// says so.

#include "VeskKit/control_plane/session/SessionRevokeReason.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class SessionRevoking {
 public:
  SessionRevoking() = default;
  SessionRevoking(const SessionRevoking&) = delete;
  SessionRevoking& operator=(const SessionRevoking&) = delete;
  virtual ~SessionRevoking() = default;

  // True when the control plane accepted the revocation; every failure is
  // false. Throws only what passes through (platform::passesThrough): a
  // CancellationError when its task is cancelled, and programming errors.
  virtual platform::Task<bool> revoke(SessionRevokeReason reason) = 0;
};

}  // namespace vesk
