#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"
#include "tests/VeskKit/tunnel_control/model/ModelHarness.hpp"

namespace vesk {
namespace {

using testing::ModelHarness;
using testing::Rules;
using Calls = std::vector<std::string>;

TEST(MenubarTunnelModelTests, StartsWithTheTablesInitialValues) {
  ModelHarness h;
  EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected);
  EXPECT_FALSE(h.model->failed());
  EXPECT_FALSE(h.model->isBusy());
  EXPECT_FALSE(h.model->lastStopWasUser());
  EXPECT_FALSE(h.model->connectedCity());
  EXPECT_FALSE(h.model->hold());
  EXPECT_FALSE(h.model->pausedUntil());
  EXPECT_FALSE(h.model->onConnected());
  EXPECT_EQ(h.model->handshakeWait(), std::chrono::seconds(15));
  EXPECT_EQ(h.model->handshakePoll(), std::chrono::milliseconds(500));
  EXPECT_EQ(h.model->deadTunnelDrop(), std::chrono::seconds(30));
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::dt_home_status_disconnected);
  EXPECT_TRUE(h.calls().empty()) << "making the model does no input or output";
}

TEST(MenubarTunnelModelTests, SwitchOnPaths) {
  struct Row {
    const char* name;
    std::function<void(ModelHarness&)> script;
    MenubarTunnelState state;
    bool failed;
    std::optional<MenubarTunnelHold> hold;
    std::optional<std::string> city;
    Calls calls;
  };
  const Calls success{"blob", "write", "load", "save", "state connecting", "start"};
  const Row rows[] = {
      {"success", [](ModelHarness&) {}, MenubarTunnelState::connecting, false, std::nullopt, "Oslo", success},
      {"empty city",
       [](ModelHarness& h) { h.provider->blob = testing::tunnelConfigBlob(""); },
       MenubarTunnelState::connecting, false, std::nullopt, std::nullopt, success},
      {"no blob", [](ModelHarness& h) { h.provider->blob.reset(); }, MenubarTunnelState::signedOut, false,
       std::nullopt, std::nullopt, Calls{"blob"}},
      {"provider error", [](ModelHarness& h) { h.provider->script.fail(std::runtime_error("offline")); },
       MenubarTunnelState::notProtected, true, std::nullopt, std::nullopt, Calls{"blob"}},
      {"provider hold",
       [](ModelHarness& h) { h.provider->script.fail(MenubarTunnelHoldError(MenubarTunnelHold::restartToFinish)); },
       MenubarTunnelState::notProtected, true, MenubarTunnelHold::restartToFinish, std::nullopt, Calls{"blob"}},
      {"writer error", [](ModelHarness& h) { h.writer->failWith(std::runtime_error("keychain")); },
       MenubarTunnelState::notProtected, true, std::nullopt, std::nullopt, Calls{"blob", "write"}},
      {"load error", [](ModelHarness& h) { h.manager->loadScript.fail(std::runtime_error("load")); },
       MenubarTunnelState::notProtected, true, std::nullopt, std::nullopt, Calls{"blob", "write", "load"}},
      {"save hold",
       [](ModelHarness& h) {
         h.manager->saveScript.fail(MenubarTunnelHoldError(MenubarTunnelHold::allowInSystemSettings));
       },
       MenubarTunnelState::notProtected, true, MenubarTunnelHold::allowInSystemSettings, std::nullopt,
       Calls{"blob", "write", "load", "save"}},
      {"start error, status disconnected",
       [](ModelHarness& h) {
         h.manager->currentStatus = TunnelManagerStatus::disconnected;
         h.manager->startErrors.push_back(std::make_exception_ptr(std::runtime_error("start")));
       },
       MenubarTunnelState::notProtected, true, std::nullopt, std::nullopt, success},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    h.model->setHold(MenubarTunnelHold::restartToFinish);
    row.script(h);
    const auto task = h.start(h.model->setOn(true));
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(h.model->state(), row.state);
    EXPECT_EQ(h.model->failed(), row.failed);
    EXPECT_EQ(h.model->hold(), row.hold);
    EXPECT_EQ(h.model->connectedCity(), row.city);
    EXPECT_FALSE(h.model->isBusy());
    EXPECT_FALSE(h.model->lastStopWasUser());
    EXPECT_EQ(h.calls(), row.calls);
  }
}

TEST(MenubarTunnelModelTests, TheProfileCarriesTheWrittenReference) {
  ModelHarness h;
  h.writer->setReference(platform::Bytes{0xab, 0xcd});
  h.start(h.model->setOn(true));
  ASSERT_EQ(h.manager->savedProfiles.size(), 1u);
  EXPECT_EQ(h.manager->savedProfiles[0].configReference, (platform::Bytes{0xab, 0xcd}));
  EXPECT_EQ(h.manager->savedProfiles[0].providerBundleIdentifier, "app.vesk.PacketTunnel");
}

TEST(MenubarTunnelModelTests, AHoldShowsInTheTitleWhileTheStateIsNotOn) {
  ModelHarness h;
  h.manager->saveScript.fail(MenubarTunnelHoldError(MenubarTunnelHold::allowInSystemSettings));
  h.start(h.model->setOn(true));
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::menubar_status_allow_extension);

  h.model->setHold(MenubarTunnelHold::restartToFinish);
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::menubar_status_restart_mac);
  h.switchedOn();
  EXPECT_FALSE(h.model->hold()) << "a switch-on clears the hold";
  h.model->setHold(MenubarTunnelHold::restartToFinish);
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::dt_home_status_connecting) << "the state is on";
  h.model->setHold(std::nullopt);
  EXPECT_EQ(h.model->titleKey(), VeskStringKey::dt_home_status_connecting);
}

TEST(MenubarTunnelModelTests, AFailureEmptiesTheProfileCacheSoTheNextSwitchOnLoadsAndSavesAgain) {
  struct Row {
    const char* name;
    std::function<void(ModelHarness&)> fail;
  };
  const Row rows[] = {
      {"writer", [](ModelHarness& h) { h.writer->failWith(std::runtime_error("keychain")); }},
      {"start", [](ModelHarness& h) { h.manager->startErrors.push_back(std::make_exception_ptr(std::runtime_error("x"))); }},
      {"provider", [](ModelHarness& h) { h.provider->script.fail(std::runtime_error("offline")); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    h.switchedOn();
    row.fail(h);
    h.start(h.model->setOn(true));
    EXPECT_TRUE(h.model->failed());
    h.writer->succeed();
    h.journal->clear();
    h.start(h.model->setOn(true));
    EXPECT_FALSE(h.model->failed());
    EXPECT_EQ(h.calls(), (Calls{"blob", "write", "load", "save", "state connecting", "start"}));
  }
}

TEST(MenubarTunnelModelTests, SaveIfChangedSavesOnlyWhatDiffers) {
  // The state stays connecting through the second switch-on, so the journal
  // shows no state change there.
  // Unchanged: neither save.
  {
    ModelHarness h;
    h.switchedOn();
    h.start(h.model->setOn(true));
    EXPECT_EQ(h.calls(), (Calls{"blob", "write", "start"}));
  }
  // Only the rules changed: one on-demand save, no profile save.
  {
    ModelHarness h;
    h.rules = Rules{testing::connectRule};
    h.switchedOn();
    h.rules = Rules{testing::homeRule, testing::connectRule};
    h.start(h.model->setOn(true));
    EXPECT_EQ(h.calls(), (Calls{"blob", "write", "saveOnDemand", "start"}));
    ASSERT_EQ(h.manager->savedOnDemands.size(), 1u);
    EXPECT_EQ(h.manager->savedOnDemands[0], (TunnelOnDemand{true, *h.rules}));
  }
  // The saved profile's on-demand part differs but the manager's setting
  // already equals the new one: nothing is saved.
  {
    ModelHarness h;
    h.switchedOn();
    h.rules = Rules{testing::connectRule};
    h.manager->onDemandSetting = TunnelOnDemand{true, *h.rules};
    h.start(h.model->setOn(true));
    EXPECT_EQ(h.calls(), (Calls{"blob", "write", "start"}));
  }
  // Another option: a whole save.
  {
    ModelHarness h;
    h.switchedOn();
    h.options.killSwitch.includeAllNetworks = true;
    h.start(h.model->setOn(true));
    EXPECT_EQ(h.calls(), (Calls{"blob", "write", "save", "start"}));
  }
  // A new reference: a whole save.
  {
    ModelHarness h;
    h.switchedOn();
    h.writer->setReference(platform::Bytes{9});
    h.start(h.model->setOn(true));
    EXPECT_EQ(h.calls(), (Calls{"blob", "write", "save", "start"}));
  }
}

TEST(MenubarTunnelModelTests, TheOnDemandPartComesFromTheRulesElseTheManagerElseNone) {
  const TunnelOnDemand fromClosure{true, {testing::homeRule}};
  struct Row {
    const char* name;
    std::optional<Rules> rules;
    std::optional<TunnelOnDemand> managerSetting;
    TunnelOnDemand saved;
  };
  const Row rows[] = {
      {"rules", Rules{testing::connectRule}, TunnelOnDemand{false, {testing::homeRule}},
       TunnelOnDemand{true, {testing::connectRule}}},
      {"empty rules", Rules{}, std::nullopt, TunnelOnDemand{true, {}}},
      {"manager's rules, disarmed", std::nullopt, TunnelOnDemand{true, {testing::homeRule}},
       TunnelOnDemand{false, {testing::homeRule}}},
      {"none", std::nullopt, std::nullopt, TunnelOnDemand::off},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    h.options.onDemand = fromClosure;
    h.rules = row.rules;
    h.manager->onDemandSetting = row.managerSetting;
    h.start(h.model->setOn(true));
    ASSERT_EQ(h.manager->savedProfiles.size(), 1u);
    EXPECT_EQ(h.manager->savedProfiles[0].onDemand, row.saved);
  }
}

TEST(MenubarTunnelModelTests, ASecondSwitchOnWhileTheFirstWaitsChangesNothing) {
  ModelHarness h;
  const auto gate = h.provider->script.hold();
  const auto first = h.start(h.model->setOn(true));
  const auto second = h.start(h.model->setOn(true));
  EXPECT_TRUE(second.isDone());
  EXPECT_FALSE(first.isDone());
  EXPECT_TRUE(h.model->isBusy());
  gate->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(h.calls(), (Calls{"blob", "write", "load", "save", "state connecting", "start"}))
      << "one attempt, not overtaken";
}

TEST(MenubarTunnelModelTests, ASwitchOffWhileTheProviderWaitsStopsTheAttempt) {
  ModelHarness h;
  const auto gate = h.provider->script.hold();
  h.start(h.model->setOn(true));
  const auto off = h.start(h.model->setOn(false));
  EXPECT_TRUE(off.isDone()) << "the off call only records its intent";
  EXPECT_TRUE(h.model->lastStopWasUser());
  EXPECT_TRUE(h.model->isBusy());

  h.manager->currentStatus = TunnelManagerStatus::disconnected;
  gate->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(h.calls(), (Calls{"blob", "load", "stop"}));
  EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected);
  EXPECT_FALSE(h.model->failed());
  EXPECT_FALSE(h.model->isBusy());
}

TEST(MenubarTunnelModelTests, OnOffOnGivesUpWithoutStarting) {
  ModelHarness h;
  const auto gate = h.manager->saveScript.hold();
  h.start(h.model->setOn(true));
  h.start(h.model->setOn(false));
  const auto again = h.start(h.model->setOn(true));
  EXPECT_TRUE(again.isDone());
  EXPECT_TRUE(h.model->lastStopWasUser()) << "the refused switch-on changed nothing";

  h.manager->currentStatus = TunnelManagerStatus::connecting;
  gate->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(h.calls(), (Calls{"blob", "write", "load", "save", "state connecting", "stop"}))
      << "re-mapped from the status, then stopped";
  EXPECT_EQ(h.model->state(), MenubarTunnelState::turningOff);
  EXPECT_FALSE(h.model->failed());
  EXPECT_FALSE(h.model->isBusy());
}

TEST(MenubarTunnelModelTests, ASwitchOnWhileASwitchOffRunsIsRefused) {
  ModelHarness h;
  const auto gate = h.manager->loadScript.hold();
  h.start(h.model->setOn(false));
  h.start(h.model->setOn(false));
  const auto on = h.start(h.model->setOn(true));
  EXPECT_TRUE(on.isDone());
  gate->open();
  h.queue.runUntilIdle();
  EXPECT_EQ(h.calls(), (Calls{"load", "stop"}));
  EXPECT_TRUE(h.model->lastStopWasUser());
  EXPECT_FALSE(h.model->isBusy());
}

TEST(MenubarTunnelModelTests, SwitchOffDisarmsOnDemandWithOneReloadAndRetry) {
  ModelHarness h;
  h.manager->onDemandSetting = TunnelOnDemand{true, {testing::connectRule}};
  h.manager->saveOnDemandScript.fail(std::runtime_error("stale"));
  h.start(h.model->setOn(false));
  EXPECT_EQ(h.calls(), (Calls{"load", "saveOnDemand", "load", "saveOnDemand", "stop"}));
  EXPECT_EQ(h.manager->onDemandSetting, (TunnelOnDemand{false, {testing::connectRule}}));
  EXPECT_FALSE(h.model->failed());
}

TEST(MenubarTunnelModelTests, TheStopHappensWhenDisarmingFailsAndTheFailureIsMarkedAfter) {
  ModelHarness h;
  h.switchedOn();
  h.manager->onDemandSetting = TunnelOnDemand{true, {testing::connectRule}};
  h.manager->saveOnDemandScript.fail(std::runtime_error("first"));
  h.manager->saveOnDemandScript.fail(std::runtime_error("second"));
  h.manager->currentStatus = TunnelManagerStatus::disconnecting;
  h.start(h.model->setOn(false));
  EXPECT_EQ(h.calls(), (Calls{"saveOnDemand", "load", "saveOnDemand", "stop"}));
  EXPECT_TRUE(h.model->failed());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::turningOff);
  EXPECT_FALSE(h.model->connectedCity());
}

TEST(MenubarTunnelModelTests, ObserversHearOfRealChangesOnly) {
  ModelHarness h;
  using Member = MenubarTunnelModel::Member;
  std::map<Member, int> heard;
  std::vector<platform::Observation> observations;
  for (const Member member : {Member::state, Member::failed, Member::isBusy, Member::connectedCity, Member::hold,
                              Member::pausedUntil}) {
    observations.push_back(h.model->observeMember(member, [&heard, member] { ++heard[member]; }));
  }
  h.start(h.model->setOn(true));
  EXPECT_EQ(heard, (std::map<Member, int>{{Member::state, 1}, {Member::isBusy, 2}, {Member::connectedCity, 1}}));

  h.model->setHold(MenubarTunnelHold::allowInSystemSettings);
  h.model->setHold(MenubarTunnelHold::allowInSystemSettings);
  EXPECT_EQ(heard[Member::hold], 1);
  h.start(h.model->setOn(true));
  EXPECT_EQ(heard[Member::hold], 2) << "cleared by the switch-on";
  EXPECT_EQ(heard[Member::state], 1) << "connecting again is no change";
  EXPECT_EQ(heard[Member::connectedCity], 1);
  EXPECT_EQ(heard[Member::failed], 0);
}

}  // namespace
}  // namespace vesk
