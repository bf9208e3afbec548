#pragma once

// Sign-out: the revocation at the control plane, then the caller's local
// clean-up, exactly once, whatever the revocation did.
//
// There is no object to outlive: the task holds the revoker and the
// clean-up until it ends. Only `isolation`, an executor, must outlive it.

#include <functional>
#include <memory>

#include "VeskKit/control_plane/session/SessionRevokeReason.hpp"
#include "VeskKit/control_plane/session/SessionRevoking.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

struct SessionSignOut {
  SessionSignOut() = delete;

  // Waits for `revoker` (none counts as a failed revocation), then calls
  // `clearLocal` once, and gives the revocation's result. When `isolation`
  // is given (a serial executor such as the main queue, which must be
  // running), both steps run on it; the caller resumes afterwards on the
  // executor it awaited from. A revoker that fails counts as a failed
  // revocation. What passes through (platform::passesThrough) from the
  // revoker, a CancellationError or a programming error, reaches the caller
  // once `clearLocal` has run; an error `clearLocal` throws reaches the
  // caller in its place.
  static platform::Task<bool> run(SessionRevokeReason reason, std::shared_ptr<SessionRevoking> revoker,
                                  platform::Executor* isolation, std::function<void()> clearLocal);

 private:
  // Both steps, on `isolation`.
  static platform::Task<bool> signOut(SessionRevokeReason reason, std::shared_ptr<SessionRevoking> revoker,
                                      platform::Executor* isolation, std::function<void()> clearLocal);
};

}  // namespace vesk
