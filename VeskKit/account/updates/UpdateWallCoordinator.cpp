#include "VeskKit/account/updates/UpdateWallCoordinator.hpp"

#include "platform/core/Caught.hpp"
#include "platform/core/ResumeOn.hpp"
#include "platform/core/ScopeEnd.hpp"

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
  // A caller whose task is cancelled stops waiting at once; the resolution
  // goes on for the others. However the wait ends, the caller hears of it on
  // its own executor.
  platform::Task<> waiting = platform::endOn(caller, *self->inFlight_);
  co_await std::move(waiting);
}

platform::Task<void> UpdateWallCoordinator::resolution(std::shared_ptr<UpdateWallCoordinator> self,
                                                       std::int64_t generation) {
  // However the resolver ends, the resolution ends, on the main queue where
  // endOn() leaves this task: a cancellation or a programming error passes
  // on to those who wait for it.
  const platform::ScopeEnd ending([&self] { self->endResolution(); });
  platform::Task<UpdateWallResolution> asking = ask(self);
  platform::Task<UpdateWallResolution> answered = platform::endOn(&self->mainQueue_, std::move(asking));
  const platform::Caught<UpdateWallResolution> result = co_await platform::caught(std::move(answered));
  // A resolver that fails has decided nothing: the wall stays as it was.
  if (result && generation == self->generation_) self->apply(*result);
}

platform::Task<UpdateWallResolution> UpdateWallCoordinator::ask(std::shared_ptr<UpdateWallCoordinator> self) {
  co_return co_await self->resolver_();
}

void UpdateWallCoordinator::endResolution() {
  inFlight_.reset();
  observers_.notify(Member::inFlight);
  set(isResolving_, false, Member::isResolving);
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
