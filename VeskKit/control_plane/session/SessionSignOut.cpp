#include "VeskKit/control_plane/session/SessionSignOut.hpp"

#include <coroutine>
#include <exception>

namespace vesk {

namespace {

// Resumes the awaiting coroutine as a job of `executor`; at once when there
// is none or the coroutine already runs there.
class ResumeOn {
 public:
  explicit ResumeOn(platform::Executor* executor) : executor_(executor) {}
  bool await_ready() const noexcept { return !executor_ || platform::Executor::current() == executor_; }
  void await_suspend(std::coroutine_handle<> awaiter) const {
    executor_->post([awaiter] { awaiter.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  platform::Executor* executor_;
};

}  // namespace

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
