#pragma once

// The update wall's model on the main queue: it runs the app's resolver
// (which fetches the account document and decides the wall), keeps one
// resolution in flight and publishes what it decided.
//
// resolve() starts a resolution, or joins the one running, and returns once
// it has been applied. A determined result sets the state and target and
// clears lastUndetermined; an undetermined one only records its reason, so
// the wall stays as last determined. reset() hides the wall and voids the
// running resolution's result without cancelling it; isResolving falls when
// that task ends, and a resolve() meanwhile joins it. A resolver that fails
// changes nothing but ends the resolution as usual. resolve() throws only
// what passes through (platform::passesThrough) from the resolver: a
// CancellationError, and programming errors; the resolution still ends. A
// resolve() whose own task is cancelled ends at once with CancellationError;
// the resolution goes on for the callers still waiting and is applied as
// usual.
//
// Every member but the resolver is observed; observers hear only of real
// changes, but of every reset() for the generation. Everything here runs on
// the main queue; the resolver may leave it, its result is applied back
// there.
//
// The coordinator may be let go at any time (the window that shows it may
// close): a task resolve() hands out holds it from the moment it is made,
// and so does the resolution it starts, so the resolution runs to its end
// and its result is applied as usual whether the owner let go before the
// task started, while it waits for the main queue, while the resolver runs
// or while its answer waits to be applied. The coordinator goes with the
// last of them. The main queue must outlive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskKit/account/updates/UpdateWallResolution.hpp"
#include "VeskKit/account/updates/UpdateWallState.hpp"
#include "VeskKit/account/updates/UpdateWallUndetermined.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/Observation.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class UpdateWallCoordinator : public std::enable_shared_from_this<UpdateWallCoordinator> {
 public:
  enum class Member { state, targetVersionName, lastUndetermined, isResolving, inFlight, generation };
  using Resolver = std::function<platform::Task<UpdateWallResolution>()>;

  static std::shared_ptr<UpdateWallCoordinator> make(Resolver resolver, platform::Executor& mainQueue);

  // On the main queue.
  platform::Task<void> resolve();
  void reset();

  const UpdateWallState& state() const { return state_; }
  const std::string& targetVersionName() const { return targetVersionName_; }
  const std::optional<UpdateWallUndetermined>& lastUndetermined() const { return lastUndetermined_; }
  bool isResolving() const { return isResolving_; }
  bool hasResolutionInFlight() const { return inFlight_.has_value(); }
  std::int64_t generation() const { return generation_; }

  [[nodiscard]] platform::Observation observeMember(Member member, std::function<void()> onChange) {
    return observers_.observe(member, std::move(onChange));
  }

 private:
  UpdateWallCoordinator(Resolver resolver, platform::Executor& mainQueue)
      : resolver_(std::move(resolver)), mainQueue_(mainQueue) {}

  static platform::Task<void> resolveBody(std::shared_ptr<UpdateWallCoordinator> self);
  static platform::Task<void> resolution(std::shared_ptr<UpdateWallCoordinator> self, std::int64_t generation);
  // The resolver's answer; what it throws, even before its task starts, is
  // the task's.
  static platform::Task<UpdateWallResolution> ask(std::shared_ptr<UpdateWallCoordinator> self);
  void endResolution();
  void apply(const UpdateWallResolution& result);

  template <class T>
  void set(T& member, T value, Member which) {
    if (member == value) return;
    member = std::move(value);
    observers_.notify(which);
  }

  UpdateWallState state_ = UpdateWallState::hidden();
  std::string targetVersionName_;
  std::optional<UpdateWallUndetermined> lastUndetermined_;
  bool isResolving_ = false;
  const Resolver resolver_;
  std::optional<platform::TaskHandle<>> inFlight_;
  std::int64_t generation_ = 0;

  platform::Executor& mainQueue_;
  platform::ObserverRegistry<Member> observers_;
};

}  // namespace vesk
