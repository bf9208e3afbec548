#include <algorithm>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"
#include "tests/VeskKit/tunnel_control/model/ModelHarness.hpp"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::ModelHarness;
using testing::Rules;
using Calls = std::vector<std::string>;
using Status = TunnelManagerStatus;

using testing::armed;
using testing::disarmed;

// Switched on with on-demand rules (so the profile is armed), connected,
// handshake landed. `goesDown`: a stop takes the tunnel down at once.
void makeProtectedForRedial(ModelHarness& h, bool goesDown = true) {
  h.rules = Rules{testing::connectRule};
  h.switchedOn();
  h.manager->currentStatus = Status::connected;
  h.start(h.model->observe());
  ASSERT_EQ(h.model->state(), MenubarTunnelState::protected_);
  ASSERT_EQ(h.manager->onDemandSetting, armed);
  if (goesDown) {
    const auto manager = h.manager.get();
    manager->onStop = [manager] { manager->currentStatus = Status::disconnected; };
  }
  h.journal->clear();
}

// A proceed closure that answers from a list, then true, counting its calls.
struct Proceed {
  std::vector<bool> answers;
  int asked = 0;
  std::function<bool()> closure() {
    return [this] {
      const std::size_t i = static_cast<std::size_t>(asked++);
      return i < answers.size() ? answers[i] : true;
    };
  }
};

platform::Task<void> redialInto(std::shared_ptr<MenubarTunnelModel> model, std::optional<bool>* result) {
  *result = co_await model->reapply([] { return true; }, 1s);
}

platform::Task<void> switchOffThenSignal(std::shared_ptr<MenubarTunnelModel> model, std::latch* done) {
  co_await model->setOn(false);
  done->count_down();
}

TEST(MenubarTunnelRedialTests, ASuccessfulRedialRestartsAndRearms) {
  ModelHarness h;
  makeProtectedForRedial(h);
  h.writer->setReference(platform::Bytes{0x0f, 0x01});
  Proceed proceed;
  EXPECT_TRUE(h.result(h.model->reapply(proceed.closure(), 1s)));
  EXPECT_EQ(h.calls(), (Calls{"saveOnDemand", "stop", "blob", "write", "saveOnDemand", "state connecting", "start"}));
  EXPECT_EQ(h.manager->savedOnDemands, (std::vector<TunnelOnDemand>{disarmed, armed}));
  EXPECT_EQ(h.manager->onDemandSetting, armed);
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);
  EXPECT_EQ(h.model->connectedCity(), "Oslo");
  EXPECT_FALSE(h.model->failed());
  EXPECT_EQ(proceed.asked, 6) << "first check, before the stop, after the settle, the provider, the write and the save";

  // Nothing is left pending: a later redial that fails re-arms nothing of
  // this one's.
  h.manager->currentStatus = Status::connected;
  h.manager->emit(Status::connected);
  h.queue.runUntilIdle();
  h.journal->clear();
  h.manager->onDemandSetting = disarmed;
  h.provider->blob.reset();
  EXPECT_FALSE(h.result(h.model->reapply([] { return true; }, 1s)));
  EXPECT_EQ(h.calls(), (Calls{"stop", "blob"}));
}

TEST(MenubarTunnelRedialTests, LiveTests) {
  ModelHarness h;
  h.rules = Rules{testing::connectRule};
  h.switchedOn();
  h.manager->currentStatus = Status::connecting;
  Proceed proceed;
  EXPECT_FALSE(h.result(h.model->reapply(proceed.closure(), 1s)));
  EXPECT_EQ(proceed.asked, 0);
  EXPECT_TRUE(h.calls().empty());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);

  const auto manager = h.manager.get();
  manager->onStop = [manager] { manager->currentStatus = Status::disconnected; };
  EXPECT_TRUE(h.result(h.model->reroute(proceed.closure(), 1s)));
  EXPECT_EQ(h.calls().back(), "start");
}

TEST(MenubarTunnelRedialTests, ProceedRefusingAtTheFirstCheckChangesNothing) {
  ModelHarness h;
  makeProtectedForRedial(h);
  Proceed proceed{{false}};
  EXPECT_FALSE(h.result(h.model->reapply(proceed.closure(), 1s)));
  EXPECT_EQ(proceed.asked, 1);
  EXPECT_TRUE(h.calls().empty());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_);
}

TEST(MenubarTunnelRedialTests, ProceedTurningFalseAfterTheStopEndsWithoutRearming) {
  ModelHarness h;
  makeProtectedForRedial(h);
  Proceed proceed{{true, true, false, false}};
  EXPECT_FALSE(h.result(h.model->reapply(proceed.closure(), 1s)));
  EXPECT_EQ(h.calls(), (Calls{"saveOnDemand", "stop"}));
  EXPECT_EQ(h.manager->onDemandSetting, disarmed) << "the clean-up asks proceed too";
  EXPECT_EQ(proceed.asked, 4);
  EXPECT_FALSE(h.model->failed());
}

TEST(MenubarTunnelRedialTests, ATunnelThatStaysUpFailsAndTheCleanUpRearms) {
  ModelHarness h;
  makeProtectedForRedial(h, false);
  std::optional<bool> result;
  h.start(redialInto(h.model, &result));
  EXPECT_FALSE(result);
  h.clock.advance(900ms);
  EXPECT_FALSE(result) << "still settling";
  h.clock.advance(100ms);
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
  EXPECT_TRUE(h.model->failed());
  EXPECT_FALSE(h.model->connectedCity());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_) << "taken from the status";
  EXPECT_EQ(h.calls(), (Calls{"saveOnDemand", "stop", "saveOnDemand"}));
  EXPECT_EQ(h.manager->onDemandSetting, armed);
}

TEST(MenubarTunnelRedialTests, TheRearmReloadsAndRetriesOnce) {
  ModelHarness h;
  makeProtectedForRedial(h);
  h.provider->blob.reset();
  h.manager->saveOnDemandScript.succeed();
  h.manager->saveOnDemandScript.fail(std::runtime_error("stale"));
  EXPECT_FALSE(h.result(h.model->reapply([] { return true; }, 1s)));
  EXPECT_EQ(h.calls(), (Calls{"saveOnDemand", "stop", "blob", "saveOnDemand", "load", "saveOnDemand"}));
  EXPECT_EQ(h.manager->onDemandSetting, armed);
}

TEST(MenubarTunnelRedialTests, ARedialInACancelledTaskEndsAndClearsRedialing) {
  ModelHarness h;
  makeProtectedForRedial(h, false);
  std::optional<bool> result;
  const auto task = platform::spawn(h.queue, redialInto(h.model, &result));
  task.cancel();
  h.queue.runUntilIdle();
  ASSERT_TRUE(result) << "cancelled sleeps count as slept, without the clock";
  EXPECT_FALSE(*result);
  EXPECT_TRUE(h.model->failed());
  ASSERT_EQ(h.model->state(), MenubarTunnelState::protected_);
  // Not redialing any more: the next redial does not wait for the clock.
  h.manager->onStop = [manager = h.manager.get()] { manager->currentStatus = Status::disconnected; };
  EXPECT_TRUE(h.result(h.model->reapply([] { return true; }, 1s)));
}

TEST(MenubarTunnelRedialTests, FailuresAfterTheStop) {
  struct Row {
    const char* name;
    std::function<void(ModelHarness&)> script;
    std::optional<std::string> city;
    std::optional<MenubarTunnelHold> hold;
  };
  const Row rows[] = {
      {"provider error", [](ModelHarness& h) { h.provider->script.fail(std::runtime_error("offline")); },
       std::nullopt, std::nullopt},
      {"no blob", [](ModelHarness& h) { h.provider->blob.reset(); }, std::nullopt, std::nullopt},
      {"writer error", [](ModelHarness& h) { h.writer->failWith(std::runtime_error("keychain")); }, "Oslo",
       std::nullopt},
      {"save hold",
       [](ModelHarness& h) {
         h.writer->setReference(platform::Bytes{1});
         h.manager->saveScript.fail(MenubarTunnelHoldError(MenubarTunnelHold::allowInSystemSettings));
       },
       "Oslo", MenubarTunnelHold::allowInSystemSettings},
      {"start error",
       [](ModelHarness& h) { h.manager->startErrors.push_back(std::make_exception_ptr(std::runtime_error("x"))); },
       "Oslo", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    makeProtectedForRedial(h);
    row.script(h);
    EXPECT_FALSE(h.result(h.model->reapply([] { return true; }, 1s)));
    EXPECT_TRUE(h.model->failed());
    EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected) << "not signedOut: taken from the status";
    EXPECT_EQ(h.model->connectedCity(), row.city);
    EXPECT_EQ(h.model->hold(), row.hold);
    EXPECT_FALSE(h.model->isBusy());
  }
}

TEST(MenubarTunnelRedialTests, ASecondRedialWaitsForTheFirstUpToSettleThenGivesUp) {
  ModelHarness h;
  makeProtectedForRedial(h);
  const auto blob = h.provider->script.hold();
  std::optional<bool> first;
  std::optional<bool> second;
  h.start(redialInto(h.model, &first));
  ASSERT_EQ(h.calls(), (Calls{"saveOnDemand", "stop", "blob"}));
  h.start(redialInto(h.model, &second));
  h.clock.advance(900ms);
  EXPECT_FALSE(second);
  h.clock.advance(100ms);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  blob->open();
  h.queue.runUntilIdle();
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first);
}

TEST(MenubarTunnelRedialTests, AnIntentDuringARedialWinsAndTheCleanUpDoesNotRearm) {
  struct Row {
    const char* name;
    std::function<platform::Task<void>(MenubarTunnelModel&)> intent;
  };
  const Row rows[] = {
      {"switch-off", [](MenubarTunnelModel& m) { return m.setOn(false); }},
      {"disconnectIfLive", [](MenubarTunnelModel& m) { return m.disconnectIfLive(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    makeProtectedForRedial(h);
    const auto blob = h.provider->script.hold();
    std::optional<bool> result;
    h.start(redialInto(h.model, &result));
    h.start(row.intent(*h.model));
    blob->open();
    h.queue.runUntilIdle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    const Calls calls = h.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 0);
    EXPECT_EQ(h.manager->onDemandSetting, disarmed);
    EXPECT_EQ(h.writer->writes(), 1) << "only the switch-on before";
  }
}

TEST(MenubarTunnelRedialTests, ASwitchOffDuringTheWriteNeverEndsInAStart) {
  ModelHarness h;
  makeProtectedForRedial(h);
  // The write holds its pool thread until the switch-off has run on the
  // main queue, so the off lands inside the redial's await.
  ModelHarness* harness = &h;
  std::latch offDone(1);
  h.writer->setDuring([harness, &offDone] {
    harness->queue.post([harness, &offDone] {
      harness->tasks.push_back(platform::spawn(harness->queue, switchOffThenSignal(harness->model, &offDone)));
    });
    offDone.wait();
  });
  EXPECT_FALSE(h.result(h.model->reapply([] { return true; }, 1s)));
  const Calls calls = h.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "save"), 0) << "settings unchanged";
  EXPECT_TRUE(h.model->lastStopWasUser());
  EXPECT_EQ(h.manager->onDemandSetting, disarmed);
}

}  // namespace
}  // namespace vesk
