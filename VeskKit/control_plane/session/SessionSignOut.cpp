#include "VeskKit/control_plane/session/SessionSignOut.hpp"

#include <exception>

#include "platform/core/ResumeOn.hpp"

namespace vesk {

using platform::ResumeOn;

platform::Task<bool> SessionSignOut::run(SessionRevokeReason reason, std::shared_ptr<SessionRevoking> revoker,
                                         platform::Executor* isolation, std::function<void()> clearLocal) {
  platform::Executor* const home = platform::Executor::current();
  co_await ResumeOn(isolation);
  bool revoked = false;
  if (revoker) {
    try {
      platform::Task<bool> revocation = revoker->revoke(reason);
      revoked = co_await std::move(revocation);
    } catch (...) {
      revoked = false;
    }
  }
  co_await ResumeOn(isolation);
  std::exception_ptr cleanUpError;
  try {
    if (clearLocal) clearLocal();
  } catch (...) {
    cleanUpError = std::current_exception();
  }
  co_await ResumeOn(home);
  if (cleanUpError) std::rethrow_exception(cleanUpError);
  co_return revoked;
}

}  // namespace vesk
