#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"
#include "VeskKit/tunnel_control/profile/TunnelPause.hpp"
#include "tests/VeskKit/tunnel_control/model/ModelHarness.hpp"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::ModelHarness;
using testing::Rules;
using Calls = std::vector<std::string>;
using Status = TunnelManagerStatus;
using OnDemands = std::vector<TunnelOnDemand>;

using testing::armed;
using testing::disarmed;

TEST(MenubarTunnelInstallTests, ConfigurationExistsAnswersFromTheStatus) {
  struct Row {
    Status status;
    bool loadFails;
    bool exists;
  };
  for (const Row row : {Row{Status::invalid, false, false}, Row{Status::disconnected, false, true},
                        Row{Status::invalid, true, false}, Row{Status::connected, true, true}}) {
    ModelHarness h;
    h.manager->currentStatus = row.status;
    if (row.loadFails) h.manager->loadScript.fail(std::runtime_error("load"));
    EXPECT_EQ(h.result(h.model->configurationExists()), row.exists) << static_cast<int>(row.status);
    EXPECT_FALSE(h.model->failed());
  }
}

TEST(MenubarTunnelInstallTests, InstallSavesTheClosuresOptionsAndForgetsTheCache) {
  ModelHarness h;
  h.switchedOn();
  h.options.localizedDescription = "Vesk VPN (installed)";
  h.manager->currentStatus = Status::disconnected;
  h.model->setHold(MenubarTunnelHold::restartToFinish);
  EXPECT_TRUE(h.result(h.model->installConfiguration()));
  EXPECT_EQ(h.calls(), (Calls{"save"}));
  EXPECT_EQ(h.manager->savedProfiles.back(), h.options) << "exactly as the closure gave them";
  EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected);
  EXPECT_FALSE(h.model->hold());
  EXPECT_FALSE(h.model->isBusy());

  // The installed profile has no reference: the next switch-on must save the
  // whole profile although its own options did not change.
  h.options.localizedDescription = "Vesk VPN";
  h.journal->clear();
  h.start(h.model->setOn(true));
  EXPECT_EQ(h.calls(), (Calls{"blob", "write", "save", "state connecting", "start"}));
  EXPECT_TRUE(h.manager->savedProfiles.back().configReference);
}

TEST(MenubarTunnelInstallTests, InstallIsRefusedWhileASwitchOnRuns) {
  ModelHarness h;
  const auto blob = h.provider->script.hold();
  h.start(h.model->setOn(true));
  EXPECT_FALSE(h.result(h.model->installConfiguration()));
  EXPECT_EQ(h.calls(), (Calls{"blob"}));
  EXPECT_TRUE(h.model->isBusy());
  blob->open();
  h.queue.runUntilIdle();
  EXPECT_FALSE(h.model->isBusy());
}

TEST(MenubarTunnelInstallTests, InstallErrorsMarkFailureAndLeaveTheState) {
  struct Row {
    const char* name;
    std::function<void(ModelHarness&)> script;
    std::optional<MenubarTunnelHold> hold;
  };
  const Row rows[] = {
      {"save hold",
       [](ModelHarness& h) {
         h.manager->saveScript.fail(MenubarTunnelHoldError(MenubarTunnelHold::allowInSystemSettings));
       },
       MenubarTunnelHold::allowInSystemSettings},
      {"save error", [](ModelHarness& h) { h.manager->saveScript.fail(std::runtime_error("save")); }, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    h.switchedOn();
    h.manager->currentStatus = Status::disconnected;
    row.script(h);
    EXPECT_FALSE(h.result(h.model->installConfiguration()));
    EXPECT_TRUE(h.model->failed());
    EXPECT_EQ(h.model->hold(), row.hold);
    EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting) << "the state is not touched";
    EXPECT_FALSE(h.model->isBusy());
    h.journal->clear();
    h.start(h.model->setOn(true));
    EXPECT_EQ(h.calls(), (Calls{"blob", "write", "load", "save", "start"})) << "the cache was cleared";
  }
  ModelHarness h;
  h.manager->loadScript.fail(std::runtime_error("load"));
  EXPECT_FALSE(h.result(h.model->installConfiguration()));
  EXPECT_TRUE(h.model->failed());
  EXPECT_EQ(h.calls(), (Calls{"load"}));
}

TEST(MenubarTunnelOnDemandTests, IsOnDemandArmed) {
  ModelHarness h;
  h.manager->onDemandSetting = armed;
  h.manager->loadScript.fail(std::runtime_error("load"));
  EXPECT_FALSE(h.result(h.model->isOnDemandArmed()));
  EXPECT_TRUE(h.result(h.model->isOnDemandArmed()));
  h.manager->onDemandSetting = disarmed;
  EXPECT_FALSE(h.result(h.model->isOnDemandArmed()));
  h.manager->onDemandSetting.reset();
  EXPECT_FALSE(h.result(h.model->isOnDemandArmed()));
}

TEST(MenubarTunnelOnDemandTests, ApplyOnDemand) {
  struct Row {
    const char* name;
    TunnelOnDemandArming arming;
    bool switchedOn;
    Status status;
    std::optional<TunnelOnDemand> current;
    std::optional<Rules> rules;
    bool proceedAnswer;
    int proceedAsked;
    OnDemands saved;
  };
  using A = TunnelOnDemandArming;
  const Rules connect{testing::connectRule};
  const Rules home{testing::homeRule};
  const Row rows[] = {
      {"follow, off and armed: disarm", A::followPreference, false, Status::disconnected, armed, connect, true, 0,
       OnDemands{disarmed}},
      {"follow, connected after a switch-on: arm", A::followPreference, true, Status::connected, disarmed, connect,
       true, 1, OnDemands{armed}},
      {"follow, connected, proceed refuses", A::followPreference, true, Status::connected, disarmed, connect, false,
       1, OnDemands{}},
      {"follow, connected, already armed alike", A::followPreference, true, Status::connected, armed, connect, true, 0,
       OnDemands{}},
      {"follow, connected, armed with other rules", A::followPreference, true, Status::connected, armed, home, true, 1,
       OnDemands{TunnelOnDemand{true, home}}},
      {"follow, connecting: disarm", A::followPreference, true, Status::connecting, armed, connect, true, 0,
       OnDemands{disarmed}},
      {"rules only, disarmed, new rules", A::rulesOnly, false, Status::disconnected, disarmed, home, true, 0,
       OnDemands{TunnelOnDemand{false, home}}},
      {"rules only, armed, new rules", A::rulesOnly, false, Status::disconnected, armed, home, true, 1,
       OnDemands{TunnelOnDemand{true, home}}},
      {"rules only, unchanged", A::rulesOnly, false, Status::disconnected, armed, connect, true, 0, OnDemands{}},
      {"no rules, disarmed", A::rulesOnly, false, Status::disconnected, disarmed, std::nullopt, true, 0, OnDemands{}},
      {"no rules, armed: disarm with its own rules", A::followPreference, false, Status::disconnected, armed,
       std::nullopt, true, 0, OnDemands{disarmed}},
      {"no profile", A::rulesOnly, false, Status::invalid, std::nullopt, connect, true, 0, OnDemands{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    if (row.switchedOn) h.switchedOn();
    h.manager->savedOnDemands.clear();
    h.manager->currentStatus = row.status;
    h.manager->onDemandSetting = row.current;
    h.rules = row.rules;
    int asked = 0;
    const bool answer = row.proceedAnswer;
    h.start(h.model->applyOnDemand(row.arming, [&asked, answer] {
      ++asked;
      return answer;
    }));
    EXPECT_EQ(asked, row.proceedAsked);
    EXPECT_EQ(h.manager->savedOnDemands, row.saved);
    EXPECT_FALSE(h.model->failed());
  }
}

TEST(MenubarTunnelOnDemandTests, ApplyOnDemandDropsItsErrors) {
  ModelHarness h;
  h.manager->loadScript.fail(std::runtime_error("load"));
  h.manager->onDemandSetting = armed;
  h.start(h.model->applyOnDemand(TunnelOnDemandArming::followPreference, [] { return true; }));
  EXPECT_EQ(h.calls(), (Calls{"load"}));

  h.manager->saveOnDemandScript.fail(MenubarTunnelHoldError(MenubarTunnelHold::restartToFinish));
  h.start(h.model->applyOnDemand(TunnelOnDemandArming::followPreference, [] { return true; }));
  EXPECT_EQ(h.calls(), (Calls{"load", "load", "saveOnDemand"}));
  EXPECT_FALSE(h.model->failed());
  EXPECT_FALSE(h.model->hold());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected);
}

TEST(MenubarTunnelDisconnectTests, WhilePausedAndOffThePauseEndsAndOnDemandIsDisarmed) {
  ModelHarness h;
  h.switchedOn();
  h.manager->currentStatus = Status::connected;
  h.start(h.model->observe());
  ASSERT_EQ(h.model->state(), MenubarTunnelState::protected_);
  h.manager->onStop = [manager = h.manager.get()] { manager->currentStatus = Status::disconnected; };
  h.start(h.model->pause(TunnelPause::duration));
  ASSERT_TRUE(h.model->pausedUntil());
  h.manager->onDemandSetting = armed;
  h.journal->clear();

  h.start(h.model->disconnectIfLive());
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected);
  EXPECT_EQ(h.calls(), (Calls{"saveOnDemand"}));
  EXPECT_EQ(h.manager->onDemandSetting, disarmed);
  h.clock.advance(3600s);
  EXPECT_EQ(h.calls(), (Calls{"saveOnDemand"})) << "no resume";
}

TEST(MenubarTunnelDisconnectTests, WhileOnItSwitchesOff) {
  ModelHarness h;
  h.manager->currentStatus = Status::reasserting;
  h.start(h.model->disconnectIfLive());
  EXPECT_EQ(h.calls(), (Calls{"load", "state connecting", "stop"}));
  EXPECT_TRUE(h.model->lastStopWasUser());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::turningOff);
}

TEST(MenubarTunnelDisconnectTests, ASwitchOnRunningMeanwhileGivesUp) {
  ModelHarness h;
  const auto blob = h.provider->script.hold();
  h.start(h.model->setOn(true));
  h.manager->currentStatus = Status::disconnected;
  h.start(h.model->disconnectIfLive());
  blob->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(h.calls(), (Calls{"blob", "load", "stop"}));
  EXPECT_FALSE(h.model->failed());
  EXPECT_FALSE(h.model->isBusy());
}

}  // namespace
}  // namespace vesk
