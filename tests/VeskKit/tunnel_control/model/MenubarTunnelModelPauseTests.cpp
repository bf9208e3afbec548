#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/profile/TunnelPause.hpp"
#include "tests/VeskKit/tunnel_control/model/ModelHarness.hpp"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::makeProtected;
using testing::ModelHarness;
using Status = TunnelManagerStatus;

long count(const ModelHarness& h, const std::string& call) {
  const std::vector<std::string> calls = h.calls();
  return std::count(calls.begin(), calls.end(), call);
}

TEST(MenubarTunnelPauseTests, NothingHappensUnlessProtected) {
  ModelHarness h;
  h.switchedOn();
  h.start(h.model->pause(TunnelPause::duration));
  EXPECT_TRUE(h.calls().empty());
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_FALSE(h.model->lastStopWasUser());
  EXPECT_EQ(h.clock.sleeperCount(), 0u);
}

TEST(MenubarTunnelPauseTests, AnHourOffThenOnAgainOnTheContinuousClock) {
  ModelHarness h;
  makeProtected(h);
  h.start(h.model->pause(TunnelPause::duration));
  EXPECT_EQ(count(h, "stop"), 1);
  EXPECT_TRUE(h.model->lastStopWasUser());
  EXPECT_EQ(h.model->pausedUntil(), Date(10000 + 3600));
  EXPECT_EQ(h.model->state(), MenubarTunnelState::turningOff);
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::dt_home_status_paused);

  h.clock.advance(3600s - 1ns);
  EXPECT_EQ(count(h, "start"), 0);
  EXPECT_TRUE(h.model->pausedUntil());
  h.clock.advance(1ns);
  EXPECT_EQ(count(h, "start"), 1);
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_FALSE(h.model->lastStopWasUser());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);
}

TEST(MenubarTunnelPauseTests, TheTitlePrefersAHoldAndShowsTheStateWhileOn) {
  ModelHarness h;
  makeProtected(h);
  h.start(h.model->pause(TunnelPause::duration));
  h.model->setHold(MenubarTunnelHold::restartToFinish);
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::menubar_status_restart_mac);
  h.model->setHold(std::nullopt);
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::dt_home_status_paused);
  // The system reconnects by itself; the observation takes the state.
  h.manager->emit(Status::connected);
  h.queue.runUntilIdle();
  EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_);
  EXPECT_TRUE(h.model->pausedUntil());
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::dt_home_status_connected);
}

TEST(MenubarTunnelPauseTests, WhateverEndsAPauseKeepsItFromResuming) {
  struct Row {
    const char* name;
    std::function<void(ModelHarness&)> interrupt;
    long starts;
  };
  const Row rows[] = {
      {"a manual switch-on", [](ModelHarness& h) { h.start(h.model->setOn(true)); }, 1},
      {"a switch-off", [](ModelHarness& h) { h.start(h.model->setOn(false)); }, 0},
      {"disconnectIfLive", [](ModelHarness& h) { h.start(h.model->disconnectIfLive()); }, 0},
      {"a landed handshake",
       [](ModelHarness& h) {
         h.manager->emit(Status::disconnected);
         h.manager->emit(Status::connected);
         h.queue.runUntilIdle();
         EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_);
       },
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    makeProtected(h);
    h.start(h.model->pause(TunnelPause::duration));
    h.clock.advance(600s);
    row.interrupt(h);
    EXPECT_FALSE(h.model->pausedUntil());
    h.clock.advance(3600s);
    EXPECT_EQ(count(h, "start"), row.starts);
    EXPECT_EQ(h.clock.sleeperCount(), 0u);
  }
}

TEST(MenubarTunnelPauseTests, AFailedStopRecordsNoPause) {
  ModelHarness h;
  makeProtected(h);
  h.manager->onDemandSetting = TunnelOnDemand{true, {testing::connectRule}};
  h.manager->saveOnDemandScript.fail(std::runtime_error("first"));
  h.manager->saveOnDemandScript.fail(std::runtime_error("second"));
  h.start(h.model->pause(TunnelPause::duration));
  EXPECT_EQ(count(h, "stop"), 1);
  EXPECT_TRUE(h.model->failed());
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_EQ(h.clock.sleeperCount(), 0u);
  h.clock.advance(3600s);
  EXPECT_EQ(count(h, "start"), 0);
}

TEST(MenubarTunnelPauseTests, OnlyTheSecondPauseResumesAfterAManualSwitchOn) {
  ModelHarness h;
  makeProtected(h);
  h.start(h.model->pause(TunnelPause::duration));
  h.clock.advance(1000s);
  h.start(h.model->setOn(true));
  h.manager->emit(Status::connected);
  h.queue.runUntilIdle();
  ASSERT_EQ(h.model->state(), MenubarTunnelState::protected_);
  h.wallNow = Date(11000);
  h.start(h.model->pause(TunnelPause::duration));
  EXPECT_EQ(h.model->pausedUntil(), Date(11000 + 3600));

  h.clock.advance(2600s);  // the first pause's hour
  EXPECT_EQ(count(h, "start"), 1) << "only the manual switch-on";
  h.clock.advance(1000s);
  EXPECT_EQ(count(h, "start"), 2);
  EXPECT_FALSE(h.model->pausedUntil());
}

TEST(MenubarTunnelPauseTests, AReleasedModelEndsThePauseSilently) {
  ModelHarness h;
  makeProtected(h);
  h.manager->finishUpdates();
  h.queue.runUntilIdle();
  h.start(h.model->pause(TunnelPause::duration));
  ASSERT_TRUE(h.model->pausedUntil());
  h.model.reset();
  h.queue.runUntilIdle();
  EXPECT_EQ(h.clock.sleeperCount(), 0u);
  h.clock.advance(3600s);
  EXPECT_EQ(count(h, "start"), 0);
}

// The resume a pause started outlives the model's owner. The pause's caller
// has ended (it waits for nothing once the resume is started), and the owner
// lets the model go before the resume's first step ran, or while the resume
// waits for an install to end; the queue then runs the steps. (While the
// resume sleeps, see above.) The resume never touches a freed model (the
// sanitizer watches), its task ends, the model goes, and no tunnel starts.
TEST(MenubarTunnelPauseTests, TheOwnerMayLetTheModelGoAtAnyStepOfThePendingResume) {
  for (const bool waitingForInstall : {false, true}) {
    SCOPED_TRACE(waitingForInstall ? "while the resume waits for an install" : "before the resume's first step");
    ModelHarness h;
    makeProtected(h);
    h.manager->finishUpdates();
    h.queue.runUntilIdle();
    const std::weak_ptr<MenubarTunnelModel> watched = h.model;
    const auto letGo = [&h] {
      h.stateWatch.reset();
      h.model.reset();
    };

    // Told as the pause is recorded, just before the resume starts: the job
    // posted here runs ahead of the resume's first step.
    bool letGoFirst = false;
    platform::Observation recorded;
    if (!waitingForInstall) {
      recorded = h.model->observeMember(MenubarTunnelModel::Member::pausedUntil, [&] {
        h.queue.post([&] {
          EXPECT_EQ(h.clock.sleeperCount(), 0u) << "the resume has not run yet";
          recorded.reset();
          letGo();
          letGoFirst = true;
        });
      });
    }
    const platform::TaskHandle<> pausing = h.start(h.model->pause(TunnelPause::duration));
    ASSERT_TRUE(pausing.isDone());
    if (waitingForInstall) {
      const auto save = h.manager->saveScript.hold();
      h.start(h.model->installConfiguration());
      h.clock.advance(3600s);
      ASSERT_TRUE(h.model->isBusy());
      ASSERT_TRUE(h.model->pausedUntil()) << "the resume waits for the install";
      letGo();
      EXPECT_FALSE(watched.expired()) << "the install and the waiting resume hold the model";
      save->open();
    } else {
      EXPECT_TRUE(letGoFirst);
    }
    h.queue.runUntilIdle();
    EXPECT_TRUE(watched.expired()) << "the model goes when the resume has ended";
    EXPECT_EQ(h.clock.sleeperCount(), 0u);
    h.clock.advance(3600s);
    EXPECT_EQ(count(h, "start"), 0) << "a model let go never resumes";
  }
}

TEST(MenubarTunnelPauseTests, ALengthTheClockCannotCountDoesNothing) {
  for (const double seconds : {std::nan(""), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 1e300, -1e300, 9223372037.0}) {
    SCOPED_TRACE(seconds);
    ModelHarness h;
    makeProtected(h);
    h.start(h.model->pause(seconds));
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_);
    EXPECT_FALSE(h.model->pausedUntil());
  }
}

TEST(MenubarTunnelPauseTests, ZeroAndNegativeLengthsResumeAtOnce) {
  for (const double seconds : {0.0, -5.0}) {
    SCOPED_TRACE(seconds);
    ModelHarness h;
    makeProtected(h);
    h.start(h.model->pause(seconds));
    EXPECT_EQ(count(h, "stop"), 1);
    EXPECT_EQ(count(h, "start"), 1);
    EXPECT_FALSE(h.model->pausedUntil());
  }
}

TEST(MenubarTunnelPauseTests, APauseThatEndsDuringAnInstallResumesWhenTheInstallEnds) {
  ModelHarness h;
  makeProtected(h);
  h.start(h.model->pause(TunnelPause::duration));
  const auto save = h.manager->saveScript.hold();
  h.start(h.model->installConfiguration());
  ASSERT_TRUE(h.model->isBusy());
  h.clock.advance(3600s);
  EXPECT_EQ(count(h, "start"), 0);
  EXPECT_TRUE(h.model->pausedUntil()) << "still paused while the install runs";

  save->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(count(h, "start"), 1);
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);
}

TEST(MenubarTunnelPauseTests, ASwitchOffWhileTheResumeWaitsForAnInstallEndsIt) {
  ModelHarness h;
  makeProtected(h);
  h.start(h.model->pause(TunnelPause::duration));
  const auto save = h.manager->saveScript.hold();
  h.start(h.model->installConfiguration());
  h.clock.advance(3600s);
  h.start(h.model->setOn(false));
  EXPECT_FALSE(h.model->pausedUntil());
  save->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(count(h, "start"), 0);
  EXPECT_FALSE(h.model->isBusy());
}

TEST(MenubarTunnelPauseTests, APauseAskedDuringAnInstallDoesNothing) {
  ModelHarness h;
  makeProtected(h);
  const auto save = h.manager->saveScript.hold();
  h.start(h.model->installConfiguration());
  h.start(h.model->pause(TunnelPause::duration));
  EXPECT_EQ(count(h, "stop"), 0);
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_EQ(h.clock.sleeperCount(), 0u);
  save->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_);
}

}  // namespace
}  // namespace vesk
