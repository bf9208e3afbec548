// Both coordinators on a main queue the test steps, with resolvers held on a
// gate until the test lets them answer.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "VeskKit/account/updates/UpdateAvailableCoordinator.hpp"
#include "VeskKit/account/updates/UpdateWallCoordinator.hpp"
#include "platform/core/MainQueue.hpp"
#include "tests/support/AsyncGate.hpp"
#include "tests/support/SteppedQueue.hpp"

namespace vesk {
namespace {

using testing::AsyncGate;
using testing::SteppedQueue;

// A resolver whose every call waits on its own gate and then gives the next
// scripted answer (or throws when the answer is none).
template <class Result>
struct HeldResolver {
  struct Shared {
    std::deque<std::shared_ptr<AsyncGate>> gates;
    std::deque<std::optional<Result>> answers;
    int calls = 0;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  static platform::Task<Result> run(std::shared_ptr<Shared> shared, std::shared_ptr<AsyncGate> gate) {
    co_await gate->wait();
    std::optional<Result> answer = shared->answers.front();
    shared->answers.pop_front();
    if (!answer) throw std::runtime_error("resolver failed");
    co_return *answer;
  }

  std::function<platform::Task<Result>()> resolver() const {
    return [shared = shared] {
      ++shared->calls;
      auto gate = std::make_shared<AsyncGate>();
      shared->gates.push_back(gate);
      return run(shared, gate);
    };
  }
  // Lets the oldest waiting call answer.
  void answer(std::optional<Result> result) {
    shared->answers.push_back(std::move(result));
    auto gate = shared->gates.front();
    shared->gates.pop_front();
    gate->open();
  }
};

class UpdateWallCoordinatorTests : public ::testing::Test {
 protected:
  platform::TaskHandle<> resolve() { return platform::spawn(queue, wall->resolve()); }
  static UpdateWallResolution determined(UpdateWallState state, std::string target) {
    return UpdateWallResolution::determined({state, std::move(target)});
  }

  platform::MainQueue queue;
  HeldResolver<UpdateWallResolution> held;
  std::shared_ptr<UpdateWallCoordinator> wall = UpdateWallCoordinator::make(held.resolver(), queue);
  const UpdateWallState blocking = UpdateWallState::blocking(WallAction::openAppStore);
};

TEST_F(UpdateWallCoordinatorTests, TwoResolvesRunTheResolverOnceAndBothReturnAfterItIsApplied) {
  int stateChanges = 0;
  int resolvingChanges = 0;
  const auto o1 = wall->observeMember(UpdateWallCoordinator::Member::state, [&] { ++stateChanges; });
  const auto o2 = wall->observeMember(UpdateWallCoordinator::Member::isResolving, [&] { ++resolvingChanges; });

  const auto first = resolve();
  const auto second = resolve();
  queue.runUntilIdle();
  EXPECT_EQ(held.shared->calls, 1);
  EXPECT_TRUE(wall->isResolving());
  EXPECT_FALSE(first.isDone());
  EXPECT_FALSE(second.isDone());

  held.answer(determined(blocking, "2.0.0"));
  queue.runUntilIdle();
  EXPECT_TRUE(first.isDone());
  EXPECT_TRUE(second.isDone());
  EXPECT_EQ(held.shared->calls, 1);
  EXPECT_EQ(wall->state(), blocking);
  EXPECT_EQ(wall->targetVersionName(), "2.0.0");
  EXPECT_FALSE(wall->isResolving());
  EXPECT_FALSE(wall->hasResolutionInFlight());
  EXPECT_EQ(stateChanges, 1);
  EXPECT_EQ(resolvingChanges, 2);

  // The same verdict again is no change.
  resolve();
  queue.runUntilIdle();
  held.answer(determined(blocking, "2.0.0"));
  queue.runUntilIdle();
  EXPECT_EQ(held.shared->calls, 2);
  EXPECT_EQ(stateChanges, 1);
}

TEST_F(UpdateWallCoordinatorTests, AResetMidFlightVoidsTheResultAndTheEndStillLowersIsResolving) {
  int generations = 0;
  const auto o = wall->observeMember(UpdateWallCoordinator::Member::generation, [&] { ++generations; });
  const auto first = resolve();
  queue.runUntilIdle();
  wall->reset();
  EXPECT_TRUE(wall->isResolving()) << "the running task is neither cancelled nor forgotten";
  const auto joined = resolve();
  queue.runUntilIdle();
  EXPECT_EQ(held.shared->calls, 1) << "a resolve() after the reset joins the running task";

  held.answer(determined(blocking, "2.0.0"));
  queue.runUntilIdle();
  EXPECT_TRUE(first.isDone());
  EXPECT_TRUE(joined.isDone());
  EXPECT_EQ(wall->state(), UpdateWallState::hidden());
  EXPECT_EQ(wall->targetVersionName(), "");
  EXPECT_FALSE(wall->isResolving());
  wall->reset();
  EXPECT_EQ(generations, 2) << "every reset is told";
}

TEST_F(UpdateWallCoordinatorTests, AnUndeterminedResultKeepsTheWallUntilADeterminedOneLowersIt) {
  resolve();
  queue.runUntilIdle();
  held.answer(determined(blocking, "2.0.0"));
  queue.runUntilIdle();

  resolve();
  queue.runUntilIdle();
  held.answer(UpdateWallResolution::undetermined(UpdateWallUndetermined::controlPlaneRefused(503)));
  queue.runUntilIdle();
  EXPECT_EQ(wall->state(), blocking);
  EXPECT_EQ(wall->targetVersionName(), "2.0.0");
  EXPECT_EQ(wall->lastUndetermined(), UpdateWallUndetermined::controlPlaneRefused(503));

  resolve();
  queue.runUntilIdle();
  held.answer(determined(UpdateWallState::hidden(), "2.1.0"));
  queue.runUntilIdle();
  EXPECT_EQ(wall->state(), UpdateWallState::hidden());
  EXPECT_EQ(wall->targetVersionName(), "2.1.0");
  EXPECT_EQ(wall->lastUndetermined(), std::nullopt);
}

TEST_F(UpdateWallCoordinatorTests, AThrowingResolverChangesNothingAndEndsTheResolution) {
  resolve();
  queue.runUntilIdle();
  held.answer(determined(blocking, "2.0.0"));
  queue.runUntilIdle();

  const auto failing = resolve();
  queue.runUntilIdle();
  held.answer(std::nullopt);
  queue.runUntilIdle();
  EXPECT_TRUE(failing.isDone());
  EXPECT_EQ(wall->state(), blocking);
  EXPECT_EQ(wall->lastUndetermined(), std::nullopt);
  EXPECT_FALSE(wall->isResolving());
  EXPECT_FALSE(wall->hasResolutionInFlight());
}

class UpdateAvailableCoordinatorTests : public ::testing::Test {
 protected:
  platform::TaskHandle<> resolve() { return platform::spawn(queue, offer->resolve()); }

  platform::MainQueue queue;
  HeldResolver<UpdateAvailableState> held;
  std::shared_ptr<UpdateAvailableCoordinator> offer = UpdateAvailableCoordinator::make(held.resolver(), queue);
};

TEST_F(UpdateAvailableCoordinatorTests, OneResolutionForBothCallersThenDismissHidesTheNoticeButNotTheDot) {
  int stateChanges = 0;
  int dismissals = 0;
  const auto o1 = offer->observeMember(UpdateAvailableCoordinator::Member::state, [&] { ++stateChanges; });
  const auto o2 =
      offer->observeMember(UpdateAvailableCoordinator::Member::dismissedThisLaunch, [&] { ++dismissals; });
  EXPECT_FALSE(offer->isVisible());

  const auto first = resolve();
  const auto second = resolve();
  queue.runUntilIdle();
  held.answer(UpdateAvailableState::available("2.10.0"));
  queue.runUntilIdle();
  EXPECT_TRUE(first.isDone());
  EXPECT_TRUE(second.isDone());
  EXPECT_EQ(held.shared->calls, 1);
  EXPECT_EQ(offer->state(), UpdateAvailableState::available("2.10.0"));
  EXPECT_TRUE(offer->isVisible());
  EXPECT_TRUE(offer->showsGearDot());

  offer->dismiss();
  offer->dismiss();
  EXPECT_TRUE(offer->dismissedThisLaunch());
  EXPECT_FALSE(offer->isVisible());
  EXPECT_TRUE(offer->showsGearDot());
  EXPECT_EQ(dismissals, 1);

  resolve();
  queue.runUntilIdle();
  held.answer(std::nullopt);
  queue.runUntilIdle();
  EXPECT_EQ(offer->state(), UpdateAvailableState::available("2.10.0")) << "a failed resolver changes nothing";
  EXPECT_FALSE(offer->hasResolutionInFlight());

  resolve();
  queue.runUntilIdle();
  held.answer(UpdateAvailableState::hidden());
  queue.runUntilIdle();
  EXPECT_FALSE(offer->showsGearDot());
  EXPECT_EQ(stateChanges, 2);
}

// Throws before it could ever answer `never`.
template <class Result>
platform::Task<Result> brokenResolution(Result never) {
  throw std::logic_error("resolver bug");
  co_return never;
}

template <class Coordinator>
platform::Task<void> resolveNotingBugs(std::shared_ptr<Coordinator> coordinator, int* bugs) {
  try {
    co_await coordinator->resolve();
  } catch (const std::logic_error&) {
    ++*bugs;
  }
}

TEST(UpdateCoordinatorsTests, AResolversProgrammingErrorReachesTheCallersAndTheResolutionStillEnds) {
  platform::MainQueue queue;
  int calls = 0;
  const auto wall = UpdateWallCoordinator::make(
      [&calls] {
        ++calls;
        return brokenResolution(UpdateWallResolution::determined({UpdateWallState::hidden(), ""}));
      },
      queue);
  const auto offer = UpdateAvailableCoordinator::make(
      [&calls] {
        ++calls;
        return brokenResolution(UpdateAvailableState::hidden());
      },
      queue);
  int bugs = 0;
  for (int round = 0; round < 2; ++round) {
    platform::spawn(queue, resolveNotingBugs(wall, &bugs));
    platform::spawn(queue, resolveNotingBugs(offer, &bugs));
    queue.runUntilIdle();
  }
  EXPECT_EQ(bugs, 4) << "every caller hears of it, not a failure folded into nothing";
  EXPECT_EQ(calls, 4) << "each round runs the resolver again";
  EXPECT_FALSE(wall->isResolving());
  EXPECT_FALSE(wall->hasResolutionInFlight());
  EXPECT_FALSE(offer->hasResolutionInFlight());
  EXPECT_EQ(wall->state(), UpdateWallState::hidden());
  EXPECT_EQ(offer->state(), UpdateAvailableState::hidden());
}

// What a resolve() that was cancelled saw, and where it heard of it.
struct Left {
  bool cancelled = false;
  platform::Executor* on = nullptr;
};

template <class Coordinator>
platform::Task<void> resolveNotingCancellation(std::shared_ptr<Coordinator> coordinator, Left* left) {
  try {
    co_await coordinator->resolve();
  } catch (const platform::CancellationError&) {
    left->cancelled = true;
  }
  left->on = platform::Executor::current();
}

// A resolve() whose task is cancelled while the resolution runs ends at once,
// on its caller's executor; the resolution goes on for the other caller and
// is applied; the next resolve() runs the resolver again as usual.
template <class Coordinator, class Result>
void checkACancelledResolveLeaves(Result answer, const std::function<bool(const Coordinator&)>& applied) {
  platform::MainQueue queue;
  platform::MainQueue elsewhere;
  HeldResolver<Result> held;
  const std::shared_ptr<Coordinator> coordinator = Coordinator::make(held.resolver(), queue);
  Left left;
  const platform::TaskHandle<> leaving = platform::spawn(elsewhere, resolveNotingCancellation(coordinator, &left));
  const platform::TaskHandle<> staying = platform::spawn(queue, coordinator->resolve());
  elsewhere.runUntilIdle();
  queue.runUntilIdle();
  ASSERT_EQ(held.shared->calls, 1);

  leaving.cancel();
  queue.runUntilIdle();
  elsewhere.runUntilIdle();
  EXPECT_TRUE(leaving.isDone());
  EXPECT_TRUE(left.cancelled);
  EXPECT_EQ(left.on, &elsewhere) << "the caller hears of it on its own executor";
  EXPECT_TRUE(coordinator->hasResolutionInFlight()) << "the resolution goes on";
  EXPECT_FALSE(staying.isDone());

  held.answer(answer);
  queue.runUntilIdle();
  EXPECT_TRUE(staying.isDone());
  EXPECT_TRUE(applied(*coordinator));
  EXPECT_FALSE(coordinator->hasResolutionInFlight());

  const platform::TaskHandle<> again = platform::spawn(queue, coordinator->resolve());
  queue.runUntilIdle();
  EXPECT_EQ(held.shared->calls, 2);
  held.answer(answer);
  queue.runUntilIdle();
  EXPECT_TRUE(again.isDone());
}

TEST(UpdateCoordinatorsTests, ACancelledResolveLeavesAtOnceAndTheResolutionGoesOnForTheOthers) {
  {
    SCOPED_TRACE("update wall");
    const UpdateWallState blocking = UpdateWallState::blocking(WallAction::openAppStore);
    checkACancelledResolveLeaves<UpdateWallCoordinator>(
        UpdateWallResolution::determined({blocking, "2.0.0"}),
        std::function<bool(const UpdateWallCoordinator&)>(
            [blocking](const UpdateWallCoordinator& wall) { return wall.state() == blocking; }));
  }
  {
    SCOPED_TRACE("update offer");
    checkACancelledResolveLeaves<UpdateAvailableCoordinator>(
        UpdateAvailableState::available("2.10.0"),
        std::function<bool(const UpdateAvailableCoordinator&)>([](const UpdateAvailableCoordinator& offer) {
          return offer.state() == UpdateAvailableState::available("2.10.0");
        }));
  }
}

platform::Task<void> notingCancellation(platform::Task<void> resolving, Left* left) {
  try {
    co_await std::move(resolving);
  } catch (const platform::CancellationError&) {
    left->cancelled = true;
  }
}

// Where a resolution stands when the owner lets the coordinator go.
enum class LetGoAt {
  // resolve() has given its task, which nobody has started yet.
  taskMade,
  // The caller's task runs on another executor and waits for the main queue.
  hoppingToTheMainQueue,
  // The caller was cancelled and has ended; the resolution it started has not
  // run its first step.
  resolutionQueued,
  // The resolver runs.
  resolverRunning,
  // The resolver has answered; taking the answer in waits on the main queue.
  answerBeingApplied,
};

const char* describe(LetGoAt step) {
  switch (step) {
    case LetGoAt::taskMade: return "before the task started";
    case LetGoAt::hoppingToTheMainQueue: return "while the caller waits for the main queue";
    case LetGoAt::resolutionQueued: return "before the resolution's first step";
    case LetGoAt::resolverRunning: return "while it waits for the resolver";
    case LetGoAt::answerBeingApplied: return "while its answer waits to be applied";
  }
  return "";
}

// The coordinator may be let go at every step of a resolution: the task
// resolve() gave and the resolution it started hold it, the resolution runs
// to its end and its answer is applied (the state's observer, which outlives
// the coordinator, hears of it), and the coordinator goes with the last of
// them. The sanitizer watches for a use after it is freed. Where the test
// cancels the caller, the caller ends at once and the resolution goes on.
template <class Coordinator, class Result>
void checkTheOwnerMayLetTheCoordinatorGo(Result answer) {
  for (const LetGoAt step : {LetGoAt::taskMade, LetGoAt::hoppingToTheMainQueue, LetGoAt::resolutionQueued,
                             LetGoAt::resolverRunning, LetGoAt::answerBeingApplied}) {
    SCOPED_TRACE(describe(step));
    SteppedQueue queue;
    SteppedQueue elsewhere;
    HeldResolver<Result> held;
    std::shared_ptr<Coordinator> coordinator = Coordinator::make(held.resolver(), queue);
    const std::weak_ptr<Coordinator> watched = coordinator;
    int applied = 0;
    const platform::Observation watch = coordinator->observeMember(Coordinator::Member::state, [&] { ++applied; });
    Left left;
    platform::Task<> resolving = notingCancellation(coordinator->resolve(), &left);
    const auto letGo = [&] {
      coordinator.reset();
      EXPECT_FALSE(watched.expired()) << "the work in flight holds the coordinator";
    };

    std::optional<platform::TaskHandle<>> caller;
    if (step == LetGoAt::taskMade) {
      letGo();
      caller = platform::spawn(queue, std::move(resolving));
    } else if (step == LetGoAt::hoppingToTheMainQueue) {
      caller = platform::spawn(elsewhere, std::move(resolving));
      ASSERT_TRUE(elsewhere.runNext());
      ASSERT_EQ(queue.queued(), 1u) << "the caller's move to the main queue";
      letGo();
    } else {
      caller = platform::spawn(queue, std::move(resolving));
      ASSERT_TRUE(queue.runNext());
      ASSERT_EQ(queue.queued(), 1u) << "the resolution's first step";
      caller->cancel();
      if (step == LetGoAt::resolutionQueued) {
        // The caller ends first.
        ASSERT_TRUE(queue.runNewest());
        ASSERT_EQ(held.shared->calls, 0);
      } else {
        ASSERT_TRUE(queue.runNext());
        ASSERT_EQ(held.shared->calls, 1);
        ASSERT_TRUE(queue.runNext());
      }
      ASSERT_TRUE(caller->isDone());
      EXPECT_TRUE(left.cancelled);
      if (step == LetGoAt::answerBeingApplied) {
        held.answer(answer);
        ASSERT_EQ(queue.queued(), 1u) << "the answer's way back";
      }
      letGo();
    }

    queue.runUntilIdle();
    elsewhere.runUntilIdle();
    ASSERT_EQ(held.shared->calls, 1);
    if (step != LetGoAt::answerBeingApplied) held.answer(answer);
    queue.runUntilIdle();
    elsewhere.runUntilIdle();
    EXPECT_EQ(applied, 1) << "the answer is applied as usual";
    EXPECT_TRUE(caller->isDone());
    EXPECT_TRUE(watched.expired()) << "the coordinator goes when its resolution ends";
    EXPECT_EQ(queue.queued(), 0u);
  }
}

TEST(UpdateCoordinatorsTests, TheOwnerMayLetTheCoordinatorGoAtEveryStepOfAResolution) {
  {
    SCOPED_TRACE("update wall");
    checkTheOwnerMayLetTheCoordinatorGo<UpdateWallCoordinator>(
        UpdateWallResolution::determined({UpdateWallState::blocking(WallAction::openAppStore), "2.0.0"}));
  }
  {
    SCOPED_TRACE("update offer");
    checkTheOwnerMayLetTheCoordinatorGo<UpdateAvailableCoordinator>(UpdateAvailableState::available("2.10.0"));
  }
}

}  // namespace
}  // namespace vesk
