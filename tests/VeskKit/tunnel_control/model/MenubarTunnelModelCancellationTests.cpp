// A cancelled operation is no failure: whatever its task was doing ends at
// once, with no failure mark and no hold, the switch free and the state as
// the manager reports it, and the operation throws CancellationError.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/profile/TunnelPause.hpp"
#include "tests/VeskKit/tunnel_control/model/ModelHarness.hpp"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::AsyncGate;
using testing::ModelHarness;
using testing::Rules;
using testing::StepScript;
using Status = TunnelManagerStatus;

// The next call of `script` waits at the returned gate, then ends as a
// collaborator whose task was cancelled ends.
std::shared_ptr<AsyncGate> heldThenCancelled(StepScript& script) {
  const auto gate = std::make_shared<AsyncGate>();
  script.fail(platform::CancellationError(), gate);
  return gate;
}

template <class T>
platform::Task<void> noteCancellation(platform::Task<T> operation, bool* cancelled) {
  try {
    co_await std::move(operation);
  } catch (const platform::CancellationError&) {
    *cancelled = true;
  }
}

// Runs `operation` until `gate` holds it (when there is one), cancels its
// task and lets it go on. True when the operation threw CancellationError.
template <class T>
bool cancelWhileHeld(ModelHarness& h, platform::Task<T> operation, const std::shared_ptr<AsyncGate>& gate) {
  bool cancelled = false;
  const platform::TaskHandle<> task = h.start(noteCancellation(std::move(operation), &cancelled));
  if (gate) {
    EXPECT_EQ(gate->waiting(), 1u) << "the operation waits at the gate";
    task.cancel();
    gate->open();
    h.queue.runUntilIdle();
  }
  EXPECT_TRUE(task.isDone());
  return cancelled;
}

long callsOf(const ModelHarness& h, const std::string& call) {
  const std::vector<std::string> calls = h.calls();
  return std::count(calls.begin(), calls.end(), call);
}

// The ends every cancelled operation shares.
void expectEndedWithoutFailure(const ModelHarness& h, MenubarTunnelState state) {
  EXPECT_FALSE(h.model->failed());
  EXPECT_FALSE(h.model->hold());
  EXPECT_FALSE(h.model->isBusy());
  EXPECT_EQ(h.model->state(), state) << "taken from the manager's status";
}

// Connected with the handshake landed and on-demand armed by the rules; a
// stop takes the tunnel down. The observation keeps running.
void protectedAndArmed(ModelHarness& h) {
  h.rules = Rules{testing::connectRule};
  h.switchedOn();
  h.manager->currentStatus = Status::connected;
  h.start(h.model->observe());
  ASSERT_EQ(h.model->state(), MenubarTunnelState::protected_);
  ASSERT_EQ(h.manager->onDemandSetting, testing::armed);
  const auto manager = h.manager.get();
  manager->onStop = [manager] { manager->currentStatus = Status::disconnected; };
  h.journal->clear();
}

TEST(MenubarTunnelCancellationTests, ACancelledSwitchOnIsNoFailureAndTheNextOneStartsAfresh) {
  struct Row {
    const char* name;
    std::function<std::shared_ptr<AsyncGate>(ModelHarness&)> cancel;
  };
  const Row rows[] = {
      {"provider", [](ModelHarness& h) { return heldThenCancelled(h.provider->script); }},
      {"writer",
       [](ModelHarness& h) {
         h.writer->failWith(platform::CancellationError());
         return std::shared_ptr<AsyncGate>();
       }},
      {"load", [](ModelHarness& h) { return heldThenCancelled(h.manager->loadScript); }},
      {"save", [](ModelHarness& h) { return heldThenCancelled(h.manager->saveScript); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    h.manager->currentStatus = Status::connected;
    const std::shared_ptr<AsyncGate> gate = row.cancel(h);
    EXPECT_TRUE(cancelWhileHeld(h, h.model->setOn(true), gate));
    expectEndedWithoutFailure(h, MenubarTunnelState::protected_);
    EXPECT_FALSE(h.model->connectedCity());
    EXPECT_EQ(callsOf(h, "start"), 0);

    h.writer->succeed();
    h.journal->clear();
    h.start(h.model->setOn(true));
    EXPECT_EQ(h.calls(), (std::vector<std::string>{"blob", "write", "load", "save", "state connecting", "start"}))
        << "the profile cache was emptied: what the cancelled save did is not known";
  }
}

TEST(MenubarTunnelCancellationTests, ACancelledSwitchOffStillStopsTheTunnel) {
  ModelHarness h;
  protectedAndArmed(h);
  const auto gate = heldThenCancelled(h.manager->saveOnDemandScript);
  EXPECT_TRUE(cancelWhileHeld(h, h.model->setOn(false), gate));
  EXPECT_EQ(callsOf(h, "stop"), 1) << "the disarm was cancelled, the stop is made regardless";
  expectEndedWithoutFailure(h, MenubarTunnelState::notProtected);
  EXPECT_TRUE(h.model->lastStopWasUser());
}

TEST(MenubarTunnelCancellationTests, ACancelledPauseRecordsNoPause) {
  ModelHarness h;
  protectedAndArmed(h);
  const auto gate = heldThenCancelled(h.manager->saveOnDemandScript);
  EXPECT_TRUE(cancelWhileHeld(h, h.model->pause(TunnelPause::duration), gate));
  expectEndedWithoutFailure(h, MenubarTunnelState::notProtected);
  EXPECT_FALSE(h.model->pausedUntil());
  h.clock.advance(3600s);
  EXPECT_EQ(callsOf(h, "start"), 0) << "nothing resumes";
}

TEST(MenubarTunnelCancellationTests, AResumeWhoseSwitchOnIsCancelledEndsThePauseWithoutFailure) {
  ModelHarness h;
  protectedAndArmed(h);
  h.start(h.model->pause(TunnelPause::duration));
  ASSERT_TRUE(h.model->pausedUntil());
  h.provider->script.fail(platform::CancellationError());
  h.clock.advance(3600s);
  EXPECT_EQ(callsOf(h, "blob"), 1) << "the resume tried";
  expectEndedWithoutFailure(h, MenubarTunnelState::notProtected);
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_FALSE(h.model->lastStopWasUser());
}

TEST(MenubarTunnelCancellationTests, ACancelledRedialIsNoFailureAndLeavesNoRedialBehind) {
  struct Row {
    const char* name;
    bool reroute;
    std::function<std::shared_ptr<AsyncGate>(ModelHarness&)> cancel;
    long stops;
  };
  const Row rows[] = {
      {"reapply, the disarm before the stop", false,
       [](ModelHarness& h) { return heldThenCancelled(h.manager->saveOnDemandScript); }, 0},
      {"reapply, the provider", false, [](ModelHarness& h) { return heldThenCancelled(h.provider->script); }, 1},
      {"reroute, the writer", true,
       [](ModelHarness& h) {
         h.writer->failWith(platform::CancellationError());
         return std::shared_ptr<AsyncGate>();
       },
       1},
      {"reroute, the save", true,
       [](ModelHarness& h) {
         h.writer->setReference(platform::Bytes{1});
         return heldThenCancelled(h.manager->saveScript);
       },
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    protectedAndArmed(h);
    const std::shared_ptr<AsyncGate> gate = row.cancel(h);
    const auto always = [] { return true; };
    platform::Task<bool> redial = row.reroute ? h.model->reroute(always, 1s) : h.model->reapply(always, 1s);
    EXPECT_TRUE(cancelWhileHeld(h, std::move(redial), gate));
    EXPECT_EQ(callsOf(h, "stop"), row.stops);
    EXPECT_EQ(callsOf(h, "start"), 0);
    expectEndedWithoutFailure(h, row.stops ? MenubarTunnelState::notProtected : MenubarTunnelState::protected_);

    // No redial is left running: the next one goes ahead without waiting.
    h.writer->succeed();
    h.manager->currentStatus = Status::connected;
    h.manager->emit(Status::connected);
    h.queue.runUntilIdle();
    ASSERT_EQ(h.model->state(), MenubarTunnelState::protected_);
    EXPECT_TRUE(h.result(h.model->reapply(always, 1s)));
    EXPECT_EQ(h.clock.sleeperCount(), 0u);
  }
}

TEST(MenubarTunnelCancellationTests, ACancelledInstallIsNoFailure) {
  ModelHarness h;
  h.manager->currentStatus = Status::disconnected;
  h.model->setHold(MenubarTunnelHold::allowInSystemSettings);
  const auto gate = heldThenCancelled(h.manager->saveScript);
  EXPECT_TRUE(cancelWhileHeld(h, h.model->installConfiguration(), gate));
  expectEndedWithoutFailure(h, MenubarTunnelState::notProtected);
}

TEST(MenubarTunnelCancellationTests, ACancelledOnDemandApplyEndsAsCancelledAndChangesNothing) {
  ModelHarness h;
  h.switchedOn();
  h.manager->currentStatus = Status::connecting;
  h.manager->onDemandSetting = TunnelOnDemand{false, {testing::homeRule}};
  h.rules = Rules{testing::connectRule};
  const auto gate = heldThenCancelled(h.manager->saveOnDemandScript);
  bool asked = false;
  const auto proceed = [&asked] { return asked = true; };
  EXPECT_TRUE(cancelWhileHeld(h, h.model->applyOnDemand(TunnelOnDemandArming::rulesOnly, proceed), gate));
  EXPECT_EQ(h.manager->onDemandSetting, (TunnelOnDemand{false, {testing::homeRule}}));
  EXPECT_FALSE(asked);
  EXPECT_FALSE(h.model->failed());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting) << "an apply never changes the state";
}

TEST(MenubarTunnelCancellationTests, ACancelledDisconnectStillStopsWithoutFailure) {
  ModelHarness h;
  protectedAndArmed(h);
  const auto gate = heldThenCancelled(h.manager->saveOnDemandScript);
  EXPECT_TRUE(cancelWhileHeld(h, h.model->disconnectIfLive(), gate));
  EXPECT_EQ(callsOf(h, "stop"), 1);
  expectEndedWithoutFailure(h, MenubarTunnelState::notProtected);
}

TEST(MenubarTunnelCancellationTests, CancelledQuestionsGiveNoAnswer) {
  ModelHarness h;
  h.manager->currentStatus = Status::disconnected;
  EXPECT_TRUE(cancelWhileHeld(h, h.model->configurationExists(), heldThenCancelled(h.manager->loadScript)));
  EXPECT_TRUE(cancelWhileHeld(h, h.model->isOnDemandArmed(), heldThenCancelled(h.manager->loadScript)));
  EXPECT_FALSE(h.model->failed());
}

}  // namespace
}  // namespace vesk
