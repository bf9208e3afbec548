#pragma once

// The update offer's model on the main queue: it runs the app's resolver,
// keeps one resolution in flight and publishes the offer, and remembers
// whether the user closed the notice during this launch.
//
// resolve() starts a resolution, or joins the one running, and returns once
// its result is the state. A resolver that fails changes nothing but ends
// the resolution as usual. resolve() throws only what passes through
// (platform::passesThrough) from the resolver: a CancellationError, and
// programming errors; the resolution still ends. A resolve() whose own task
// is cancelled ends at once with CancellationError; the resolution goes on
// for the callers still waiting and its result becomes the state as usual.
// The notice shows while an update is available and not dismissed; the
// settings dot shows while one is available, dismissed or not.
//
// Every member but the resolver is observed; observers hear only of real
// changes. Everything here runs on the main queue; the resolver may leave
// it, its result is applied back there.
//
// The coordinator may be let go at any time (the window that shows it may
// close): a task resolve() hands out holds it from the moment it is made,
// and so does the resolution it starts, so the resolution runs to its end
// and its result is applied as usual whether the owner let go before the
// task started, while it waits for the main queue, while the resolver runs
// or while its answer waits to be applied. The coordinator goes with the
// last of them. The main queue must outlive it.

#include <functional>
#include <memory>
#include <optional>

#include "VeskKit/account/updates/UpdateAvailableState.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/Observation.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class UpdateAvailableCoordinator : public std::enable_shared_from_this<UpdateAvailableCoordinator> {
 public:
  enum class Member { state, dismissedThisLaunch, inFlight };
  using Resolver = std::function<platform::Task<UpdateAvailableState>()>;

  static std::shared_ptr<UpdateAvailableCoordinator> make(Resolver resolver, platform::Executor& mainQueue);

  // On the main queue.
  platform::Task<void> resolve();
  void dismiss();

  const UpdateAvailableState& state() const { return state_; }
  bool dismissedThisLaunch() const { return dismissedThisLaunch_; }
  bool showsGearDot() const { return state_.showsGearDot(); }
  bool isVisible() const { return state_.isAvailable() && !dismissedThisLaunch_; }
  bool hasResolutionInFlight() const { return inFlight_.has_value(); }

  [[nodiscard]] platform::Observation observeMember(Member member, std::function<void()> onChange) {
    return observers_.observe(member, std::move(onChange));
  }

 private:
  UpdateAvailableCoordinator(Resolver resolver, platform::Executor& mainQueue)
      : resolver_(std::move(resolver)), mainQueue_(mainQueue) {}

  static platform::Task<void> resolveBody(std::shared_ptr<UpdateAvailableCoordinator> self);
  static platform::Task<void> resolution(std::shared_ptr<UpdateAvailableCoordinator> self);
  // The resolver's answer; what it throws, even before its task starts, is
  // the task's.
  static platform::Task<UpdateAvailableState> ask(std::shared_ptr<UpdateAvailableCoordinator> self);
  void endResolution();

  UpdateAvailableState state_ = UpdateAvailableState::hidden();
  bool dismissedThisLaunch_ = false;
  const Resolver resolver_;
  std::optional<platform::TaskHandle<>> inFlight_;

  platform::Executor& mainQueue_;
  platform::ObserverRegistry<Member> observers_;
};

}  // namespace vesk
