#include "VeskKit/account/updates/UpdateWallCoordinator.hpp"

#include "platform/core/ResumeOn.hpp"

namespace vesk {

std::shared_ptr<UpdateWallCoordinator> UpdateWallCoordinator::make(Resolver resolver, platform::Executor& mainQueue) {
  return std::shared_ptr<UpdateWallCoordinator>(new UpdateWallCoordinator(std::move(resolver), mainQueue));
}

platform::Task<void> UpdateWallCoordinator::resolve() { return resolveBody(shared_from_this()); }

void UpdateWallCoordinator::reset() {
  ++generation_;
  observers_.notify(Member::generation);
  set(state_, UpdateWallState::hidden(), Member::state);
  set(targetVersionName_, std::string(), Member::targetVersionName);
  set(lastUndetermined_, std::optional<UpdateWallUndetermined>(), Member::lastUndetermined);
}

platform::Task<void> UpdateWallCoordinator::resolveBody(std::shared_ptr<UpdateWallCoordinator> self) {
  platform::Executor* const caller = platform::Executor::current();
  co_await platform::ResumeOn(&self->mainQueue_);
  if (!self->inFlight_) {
    self->set(self->isResolving_, true, Member::isResolving);
    platform::TaskHandle<> started = platform::spawn(self->mainQueue_, resolution(self, self->generation_));
    self->inFlight_ = started;
    self->observers_.notify(Member::inFlight);
  }
  const platform::TaskHandle<> running = *self->inFlight_;
  co_await running;
  co_await platform::ResumeOn(caller);
}

platform::Task<void> UpdateWallCoordinator::resolution(std::shared_ptr<UpdateWallCoordinator> self,
                                                       std::int64_t generation) {
  std::optional<UpdateWallResolution> result;
  try {
    platform::Task<UpdateWallResolution> resolving = self->resolver_();
    result = co_await std::move(resolving);
  } catch (...) {
    // A resolver that fails has decided nothing: the wall stays as it was.
  }
  co_await platform::ResumeOn(&self->mainQueue_);
  if (result && generation == self->generation_) self->apply(*result);
  self->inFlight_.reset();
  self->observers_.notify(Member::inFlight);
  self->set(self->isResolving_, false, Member::isResolving);
}

void UpdateWallCoordinator::apply(const UpdateWallResolution& result) {
  if (const std::optional<UpdateWallVerdict> verdict = result.verdict()) {
    set(state_, verdict->state, Member::state);
    set(targetVersionName_, verdict->targetVersionName, Member::targetVersionName);
    set(lastUndetermined_, std::optional<UpdateWallUndetermined>(), Member::lastUndetermined);
  } else {
    set(lastUndetermined_, result.reason(), Member::lastUndetermined);
  }
}

}  // namespace vesk
