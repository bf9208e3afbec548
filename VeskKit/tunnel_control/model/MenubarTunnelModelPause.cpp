#include <cmath>
#include <coroutine>

#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"

namespace vesk {

namespace {

// The pause length on the clock, or none when it cannot be counted there: not
// finite, beyond the nanoseconds a Duration holds, or ending past the last
// instant the clock can name.
std::optional<platform::Clock::Duration> pauseLength(double seconds, const platform::Clock& clock) {
  if (!std::isfinite(seconds)) return std::nullopt;
  const double nanoseconds = std::round(seconds * 1e9);
  // 2^63 is exact as a double; every double below it converts safely.
  if (!(nanoseconds > -9223372036854775808.0 && nanoseconds < 9223372036854775808.0)) return std::nullopt;
  const platform::Clock::Duration length(static_cast<std::int64_t>(nanoseconds));
  const platform::Clock::Duration now = clock.now().time_since_epoch();
  if (length > platform::Clock::Duration::zero() && length > platform::Clock::Duration::max() - now) {
    return std::nullopt;
  }
  return length;
}

}  // namespace

platform::Task<void> MenubarTunnelModel::pause(double seconds) {
  return onMainQueue(shared_from_this(), pauseBody(seconds));
}

platform::Task<void> MenubarTunnelModel::pauseBody(double seconds) {
  const std::optional<platform::Clock::Duration> length = pauseLength(seconds, clock_);
  if (!length) co_return;
  // While busy (an install) a stop would be skipped, so no pause is recorded.
  if (state_ != MenubarTunnelState::protected_ || isBusy_) co_return;

  co_await setOnBody(false);
  if (failed_) co_return;

  const Date end = now_().addingTimeInterval(seconds);
  setPausedUntil(end);
  resumeTask_ = platform::spawn(mainQueue_, resumeAfterPause(weak_from_this(), &clock_, *length, end));
}

platform::Task<void> MenubarTunnelModel::resumeAfterPause(std::weak_ptr<MenubarTunnelModel> weak,
                                                          platform::Clock* clock, platform::Clock::Duration length,
                                                          Date end) {
  try {
    co_await clock->sleep(length);
  } catch (const platform::CancellationError&) {
  }
  for (;;) {
    if (co_await platform::isCancelled()) co_return;
    const std::shared_ptr<MenubarTunnelModel> model = weak.lock();
    if (!model || model->pausedUntil_ != end) co_return;
    if (!model->isBusy_) {
      model->resumeTask_.reset();
      co_await model->setOnBody(true);
      co_return;
    }
    // A switch-on now would be refused and leave the tunnel off for good
    // under the paused title: wait for the install to end, then look again.
    // Still the resume task meanwhile, so whatever ends a pause cancels it.
    co_await model->untilNotBusy();
  }
}

platform::Task<void> MenubarTunnelModel::untilNotBusy() {
  class NotBusy {
   public:
    explicit NotBusy(MenubarTunnelModel& model) : model_(model) {}
    bool await_ready() const { return !model_.isBusy_; }
    void await_suspend(std::coroutine_handle<> awaiter) {
      // Resumed as a job of its own rather than inside the change that told
      // it, which belongs to another operation's step.
      observation_ = model_.observers_.observe(Member::isBusy, [this, awaiter] {
        if (model_.isBusy_ || woken_) return;
        woken_ = true;
        model_.mainQueue_.post([awaiter] { awaiter.resume(); });
      });
    }
    void await_resume() { observation_.reset(); }

   private:
    MenubarTunnelModel& model_;
    platform::Observation observation_;
    bool woken_ = false;
  };
  NotBusy notBusy(*this);
  co_await notBusy;
}

}  // namespace vesk
