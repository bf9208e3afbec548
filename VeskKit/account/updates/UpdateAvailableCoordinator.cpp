#include "VeskKit/account/updates/UpdateAvailableCoordinator.hpp"

#include "platform/core/Caught.hpp"
#include "platform/core/ResumeOn.hpp"
#include "platform/core/ScopeEnd.hpp"

namespace vesk {

std::shared_ptr<UpdateAvailableCoordinator> UpdateAvailableCoordinator::make(Resolver resolver,
                                                                             platform::Executor& mainQueue) {
  return std::shared_ptr<UpdateAvailableCoordinator>(new UpdateAvailableCoordinator(std::move(resolver), mainQueue));
}

platform::Task<void> UpdateAvailableCoordinator::resolve() { return resolveBody(shared_from_this()); }

void UpdateAvailableCoordinator::dismiss() {
  if (dismissedThisLaunch_) return;
  dismissedThisLaunch_ = true;
  observers_.notify(Member::dismissedThisLaunch);
}

platform::Task<void> UpdateAvailableCoordinator::resolveBody(std::shared_ptr<UpdateAvailableCoordinator> self) {
  platform::Executor* const caller = platform::Executor::current();
  co_await platform::ResumeOn(&self->mainQueue_);
  if (!self->inFlight_) {
    platform::TaskHandle<> started = platform::spawn(self->mainQueue_, resolution(self));
    self->inFlight_ = started;
    self->observers_.notify(Member::inFlight);
  }
  // A caller whose task is cancelled stops waiting at once; the resolution
  // goes on for the others. However the wait ends, the caller hears of it on
  // its own executor.
  platform::Task<> waiting = platform::endOn(caller, *self->inFlight_);
  co_await std::move(waiting);
}

platform::Task<void> UpdateAvailableCoordinator::resolution(std::shared_ptr<UpdateAvailableCoordinator> self) {
  // However the resolver ends, the resolution ends, on the main queue where
  // endOn() leaves this task: a cancellation or a programming error passes
  // on to those who wait for it.
  const platform::ScopeEnd ending([&self] { self->endResolution(); });
  platform::Task<UpdateAvailableState> asking = ask(self);
  platform::Task<UpdateAvailableState> answered = platform::endOn(&self->mainQueue_, std::move(asking));
  platform::Caught<UpdateAvailableState> result = co_await platform::caught(std::move(answered));
  // A resolver that fails has decided nothing: the offer stays as it was.
  if (result && !(*result == self->state_)) {
    self->state_ = std::move(*result);
    self->observers_.notify(Member::state);
  }
}

platform::Task<UpdateAvailableState> UpdateAvailableCoordinator::ask(std::shared_ptr<UpdateAvailableCoordinator> self) {
  co_return co_await self->resolver_();
}

void UpdateAvailableCoordinator::endResolution() {
  inFlight_.reset();
  observers_.notify(Member::inFlight);
}

}  // namespace vesk
