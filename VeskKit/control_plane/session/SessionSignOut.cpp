#include "VeskKit/control_plane/session/SessionSignOut.hpp"

#include <exception>

#include "platform/core/Caught.hpp"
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
  // Whatever ended the revocation revoked nothing, and the local clean-up
  // runs all the same; what passes through goes on to the caller after it.
  std::exception_ptr passing;
  if (revoker) {
    try {
      platform::Task<bool> revoking = askRevoker(std::move(revoker), reason);
      accepted = co_await std::move(revoking);
    } catch (const std::exception& error) {
      if (platform::passesThrough(error)) passing = std::current_exception();
    } catch (...) {
      passing = std::current_exception();
    }
  }
  co_await ResumeOn(isolation);
  if (clearLocal) clearLocal();
  if (passing) std::rethrow_exception(passing);
  co_return accepted;
}

}  // namespace vesk
