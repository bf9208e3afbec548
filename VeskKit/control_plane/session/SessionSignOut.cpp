#include "VeskKit/control_plane/session/SessionSignOut.hpp"

#include <exception>

#include "platform/core/ResumeOn.hpp"

namespace vesk {

using platform::ResumeOn;

namespace {

// The revoker's answer; what it throws, even before its task starts, is the
// task's.
platform::Task<bool> askRevoker(std::shared_ptr<SessionRevoking> revoker, SessionRevokeReason reason) {
  co_return co_await revoker->revoke(reason);
}

}  // namespace

platform::Task<bool> SessionSignOut::run(SessionRevokeReason reason, std::shared_ptr<SessionRevoking> revoker,
                                         platform::Executor* isolation, std::function<void()> clearLocal) {
  platform::Executor* const home = platform::Executor::current();
  co_await ResumeOn(isolation);
  platform::Task<bool> signingOut = signOut(reason, std::move(revoker), isolation, std::move(clearLocal));
  co_return co_await platform::endOn(home, std::move(signingOut));
}

platform::Task<bool> SessionSignOut::signOut(SessionRevokeReason reason, std::shared_ptr<SessionRevoking> revoker,
                                             platform::Executor* isolation, std::function<void()> clearLocal) {
  bool accepted = false;
  if (revoker) {
    try {
      platform::Task<bool> revoking = askRevoker(std::move(revoker), reason);
      accepted = co_await std::move(revoking);
    } catch (const std::exception&) {
      // Whatever ended the revocation, a cancellation or a bug included, it
      // revoked nothing, and the local clean-up must run all the same.
    }
  }
  co_await ResumeOn(isolation);
  if (clearLocal) clearLocal();
  co_return accepted;
}

}  // namespace vesk
