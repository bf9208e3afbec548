#include "VeskKit/account/updates/UpdateAvailableCoordinator.hpp"

#include "platform/core/ResumeOn.hpp"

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
  const platform::TaskHandle<> running = *self->inFlight_;
  co_await running;
  co_await platform::ResumeOn(caller);
}

platform::Task<void> UpdateAvailableCoordinator::resolution(std::shared_ptr<UpdateAvailableCoordinator> self) {
  std::optional<UpdateAvailableState> result;
  try {
    platform::Task<UpdateAvailableState> resolving = self->resolver_();
    result = co_await std::move(resolving);
  } catch (...) {
    // A resolver that fails has decided nothing: the offer stays as it was.
  }
  co_await platform::ResumeOn(&self->mainQueue_);
  if (result && !(*result == self->state_)) {
    self->state_ = std::move(*result);
    self->observers_.notify(Member::state);
  }
  self->inFlight_.reset();
  self->observers_.notify(Member::inFlight);
}

}  // namespace vesk
