#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/VeskKit/tunnel_control/model/ModelHarness.hpp"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::ModelHarness;
using Status = TunnelManagerStatus;

std::optional<TunnelState> stillConnecting() { return TunnelState::connecting(TunnelServer("n", "Oslo", "NO")); }
std::optional<TunnelState> landed() { return TunnelState::connected(TunnelServer("n", "Oslo", "NO"), 1); }

long stops(const ModelHarness& h) {
  const std::vector<std::string> calls = h.calls();
  return std::count(calls.begin(), calls.end(), "stop");
}

// A switched-on model whose manager reports connected while the provider
// never lands, watched by observe().
struct WatchedTunnel {
  explicit WatchedTunnel(bool killSwitch) : observation(start(killSwitch)) {}

  platform::TaskHandle<> start(bool killSwitch) {
    h.options.killSwitch.includeAllNetworks = killSwitch;
    h.switchedOn();
    h.manager->currentStatus = Status::connected;
    h.manager->providerAnswer = stillConnecting;
    h.model->setOnConnected([this] { ++connections; });
    return h.start(h.model->observe());
  }

  ModelHarness h;
  int connections = 0;
  const platform::TaskHandle<> observation;
};

TEST(MenubarTunnelWatchTests, ADeadTunnelIsMarkedAtFifteenSecondsAndDroppedAtThirty) {
  WatchedTunnel t(false);
  ModelHarness& h = t.h;
  EXPECT_EQ(h.manager->providerQueries, 1);
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);

  h.clock.advance(14500ms);
  EXPECT_EQ(h.manager->providerQueries, 30);
  EXPECT_FALSE(h.model->failed());
  h.clock.advance(500ms);
  EXPECT_EQ(h.manager->providerQueries, 31);
  EXPECT_TRUE(h.model->failed());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);

  h.clock.advance(14500ms);
  EXPECT_EQ(h.manager->providerQueries, 60);
  EXPECT_EQ(stops(h), 0);
  EXPECT_EQ(h.model->connectedCity(), "Oslo");
  h.clock.advance(500ms);
  EXPECT_EQ(h.manager->providerQueries, 61);
  EXPECT_EQ(stops(h), 1);
  EXPECT_EQ(h.model->state(), MenubarTunnelState::turningOff);
  EXPECT_FALSE(h.model->connectedCity());
  EXPECT_TRUE(h.model->failed());
  EXPECT_EQ(h.clock.sleeperCount(), 0u) << "the watch ended";
  EXPECT_EQ(t.connections, 0);

  EXPECT_FALSE(t.observation.isDone()) << "observation goes on with the stream";
  h.manager->finishUpdates();
  h.queue.runUntilIdle();
  EXPECT_TRUE(t.observation.isDone());
}

TEST(MenubarTunnelWatchTests, TheKillSwitchKeepsTheTunnelUpAndALaterLandingClearsTheFailure) {
  WatchedTunnel t(false);
  ModelHarness& h = t.h;
  h.clock.advance(20s);
  // Read afresh on every round: switched on after the start of the watch.
  h.options.killSwitch.includeAllNetworks = true;
  h.clock.advance(20s);
  EXPECT_EQ(h.manager->providerQueries, 81);
  EXPECT_EQ(stops(h), 0);
  EXPECT_TRUE(h.model->failed());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);

  h.manager->providerAnswer = landed;
  h.model->setHold(MenubarTunnelHold::restartToFinish);
  h.clock.advance(500ms);
  EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_);
  EXPECT_FALSE(h.model->failed());
  EXPECT_FALSE(h.model->hold());
  EXPECT_EQ(t.connections, 1);
  EXPECT_EQ(h.clock.sleeperCount(), 0u);
}

TEST(MenubarTunnelWatchTests, AProviderFailureMarksAtOnceAndTheWatchGoesOn) {
  ModelHarness h;
  h.manager->currentStatus = Status::connected;
  h.manager->providerAnswer = [] { return TunnelState::failed(std::nullopt); };
  h.start(h.model->observe());
  EXPECT_EQ(h.manager->providerQueries, 1);
  EXPECT_TRUE(h.model->failed());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);
  EXPECT_EQ(h.clock.sleeperCount(), 1u);
  h.clock.advance(500ms);
  EXPECT_EQ(h.manager->providerQueries, 2);
}

TEST(MenubarTunnelWatchTests, NoAnswerCountsAsLanded) {
  ModelHarness h;
  int connections = 0;
  h.model->setOnConnected([&connections] { ++connections; });
  h.manager->currentStatus = Status::connected;
  h.start(h.model->observe());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::protected_);
  EXPECT_EQ(connections, 1);
  EXPECT_EQ(h.manager->providerQueries, 1);
}

TEST(MenubarTunnelWatchTests, AWatchThatEndsWithoutAHandshakeLeavesConnectingBehind) {
  ModelHarness h;
  h.manager->currentStatus = Status::disconnected;
  h.manager->providerAnswer = stillConnecting;
  h.start(h.model->observe());
  h.manager->emit(Status::connected);
  h.queue.runUntilIdle();
  h.manager->emit(Status::disconnected);
  h.queue.runUntilIdle();
  EXPECT_FALSE(h.model->failed()) << "the status is taken only after the next poll";
  h.clock.advance(500ms);
  EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected);
  EXPECT_TRUE(h.model->failed()) << "connecting, then disconnected";
  EXPECT_EQ(h.manager->providerQueries, 1);
}

TEST(MenubarTunnelObserveTests, StatusStreams) {
  struct Row {
    const char* name;
    std::vector<Status> statuses;
    MenubarTunnelState state;
    bool failed;
    int queries;
  };
  const Row rows[] = {
      {"connecting, disconnected", {Status::connecting, Status::disconnected}, MenubarTunnelState::notProtected, true,
       0},
      {"connecting, invalid", {Status::connecting, Status::invalid}, MenubarTunnelState::notProtected, true, 0},
      {"connecting, reasserting, disconnected", {Status::connecting, Status::reasserting, Status::disconnected},
       MenubarTunnelState::notProtected, false, 0},
      {"disconnecting, disconnected", {Status::disconnecting, Status::disconnected}, MenubarTunnelState::notProtected,
       false, 0},
      {"connected, connected", {Status::connected, Status::connected}, MenubarTunnelState::protected_, false, 1},
      {"connected, reasserting, connected", {Status::connected, Status::reasserting, Status::connected},
       MenubarTunnelState::protected_, false, 2},
      {"connected, disconnecting", {Status::connected, Status::disconnecting}, MenubarTunnelState::turningOff, false,
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelHarness h;
    h.switchedOn();
    h.manager->currentStatus = Status::disconnected;
    const auto observation = h.start(h.model->observe());
    EXPECT_EQ(h.model->state(), MenubarTunnelState::notProtected);
    for (const Status status : row.statuses) {
      h.manager->emit(status);
      h.queue.runUntilIdle();
    }
    EXPECT_EQ(h.model->state(), row.state);
    EXPECT_EQ(h.model->failed(), row.failed);
    EXPECT_EQ(h.manager->providerQueries, row.queries);
    h.manager->finishUpdates();
    h.queue.runUntilIdle();
    EXPECT_TRUE(observation.isDone());

    // A fall from connecting empties the profile cache: the next switch-on
    // loads and saves the whole profile again.
    h.journal->clear();
    h.manager->currentStatus = Status::disconnected;
    h.start(h.model->setOn(true));
    const std::vector<std::string> calls = h.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "save"), row.failed ? 1 : 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "load"), row.failed ? 1 : 0);
  }
}

TEST(MenubarTunnelObserveTests, ALoadErrorIsIgnored) {
  ModelHarness h;
  h.manager->loadScript.fail(std::runtime_error("no profile"));
  h.manager->currentStatus = Status::disconnecting;
  h.start(h.model->observe());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::turningOff);
  EXPECT_FALSE(h.model->failed());
  h.manager->emit(Status::connecting);
  h.queue.runUntilIdle();
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);
  EXPECT_EQ(h.calls(), (std::vector<std::string>{"load", "statusUpdates", "state connecting"}));
}

TEST(MenubarTunnelObserveTests, CancellingEndsAWatchAtOnceAndTouchesNothing) {
  WatchedTunnel t(false);
  ModelHarness& h = t.h;
  h.clock.advance(1s);
  ASSERT_EQ(h.manager->providerQueries, 3);
  t.observation.cancel();
  h.queue.runUntilIdle();
  EXPECT_TRUE(t.observation.isDone());
  EXPECT_EQ(h.clock.sleeperCount(), 0u);
  h.clock.advance(60s);
  EXPECT_EQ(h.manager->providerQueries, 3) << "no quick rounds after the cancel";
  EXPECT_FALSE(h.model->failed());
  EXPECT_EQ(stops(h), 0);
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);
  EXPECT_EQ(h.model->connectedCity(), "Oslo");
}

TEST(MenubarTunnelObserveTests, AnAnswerAfterTheCancelIsIgnored) {
  ModelHarness h;
  int connections = 0;
  h.model->setOnConnected([&connections] { ++connections; });
  h.manager->currentStatus = Status::connected;
  const auto query = std::make_shared<testing::AsyncGate>();
  h.manager->providerGates.push_back(query);
  const auto observation = h.start(h.model->observe());
  observation.cancel();
  h.manager->providerAnswer = landed;
  query->open();
  h.queue.runUntilIdle();
  EXPECT_TRUE(observation.isDone());
  EXPECT_EQ(h.model->state(), MenubarTunnelState::connecting);
  EXPECT_EQ(connections, 0);
}

TEST(MenubarTunnelObserveTests, CancellingWhileWaitingForTheStreamEnds) {
  ModelHarness h;
  h.manager->currentStatus = Status::disconnected;
  const auto observation = h.start(h.model->observe());
  EXPECT_FALSE(observation.isDone());
  observation.cancel();
  h.queue.runUntilIdle();
  EXPECT_TRUE(observation.isDone());
}

}  // namespace
}  // namespace vesk
