#pragma once

// A menu-bar model over scripted collaborators, a stepped main queue and a
// manual continuous clock. The rules and options closures read the fields
// below each time, so a test changes them between steps. Every spawned
// task is cancelled and drained at the end, so nothing outlives the test.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/MainQueue.hpp"
#include "tests/support/CallJournal.hpp"
#include "tests/support/ScriptedConfigProvider.hpp"
#include "tests/support/ScriptedConfigWriter.hpp"
#include "tests/support/ScriptedTunnelManager.hpp"

namespace vesk::testing {

using Rule = TrustedNetworkRules::Rule;
using Rules = std::vector<Rule>;

inline const Rule connectRule{TrustedNetworkRules::Action::connect, TrustedNetworkRules::InterfaceMatch::any,
                              std::nullopt, std::nullopt};
inline const Rule homeRule{TrustedNetworkRules::Action::disconnect, TrustedNetworkRules::InterfaceMatch::wiFi,
                           std::vector<std::string>{"Home"}, std::nullopt};
inline const TunnelOnDemand armed{true, {connectRule}};
inline const TunnelOnDemand disarmed{false, {connectRule}};

class ModelHarness {
 public:
  ModelHarness() {
    model = MenubarTunnelModel::make(
        manager, provider, writer, [this] { return rules; }, [this] { return options; },
        MenubarTunnelModel::Environment{queue, clock, [this] { return wallNow; }});
    stateWatch = model->observeMember(MenubarTunnelModel::Member::state, [this] {
      if (model->state() == MenubarTunnelState::connecting) journal->record("state connecting");
    });
  }

  ModelHarness(const ModelHarness&) = delete;
  ModelHarness& operator=(const ModelHarness&) = delete;

  ~ModelHarness() {
    manager->finishUpdates();
    for (const auto& task : tasks) task.cancel();
    queue.runUntilIdle();
    for (const auto& task : tasks) EXPECT_TRUE(task.isDone()) << "a task was left waiting at a gate";
    // A released model cancels a pending resume, which then ends on the queue.
    stateWatch.reset();
    model.reset();
    queue.runUntilIdle();
  }

  // Spawns the task on the main queue and runs the queue until idle.
  platform::TaskHandle<> start(platform::Task<void> task) {
    platform::TaskHandle<> handle = platform::spawn(queue, std::move(task));
    tasks.push_back(handle);
    queue.runUntilIdle();
    return handle;
  }

  // The same for an operation whose result the test does not need.
  template <class T>
    requires(!std::is_void_v<T>)
  platform::TaskHandle<> start(platform::Task<T> task) {
    return start(discard(std::move(task)));
  }

  template <class T>
  T result(platform::Task<T> task) {
    std::optional<T> value;
    start(store(std::move(task), &value));
    EXPECT_TRUE(value) << "the operation did not finish";
    return value.value_or(T{});
  }

  // A switch-on that succeeds with the current settings; the journal is
  // cleared afterwards.
  void switchedOn() {
    start(model->setOn(true));
    EXPECT_EQ(model->state(), MenubarTunnelState::connecting);
    journal->clear();
  }

  std::vector<std::string> calls() const { return journal->calls(); }

  platform::MainQueue queue;
  platform::ManualClock clock{&queue};
  Date wallNow{10000};
  std::shared_ptr<CallJournal> journal = std::make_shared<CallJournal>();
  std::shared_ptr<ScriptedTunnelManager> manager = std::make_shared<ScriptedTunnelManager>(journal);
  std::shared_ptr<ScriptedConfigProvider> provider = std::make_shared<ScriptedConfigProvider>(journal);
  std::shared_ptr<ScriptedConfigWriter> writer = std::make_shared<ScriptedConfigWriter>(journal);
  std::optional<Rules> rules;
  TunnelProfileOptions options = TunnelProfileOptions::standard(std::nullopt, false, false);
  std::shared_ptr<MenubarTunnelModel> model;
  platform::Observation stateWatch;
  std::vector<platform::TaskHandle<>> tasks;

 private:
  template <class T>
  static platform::Task<void> discard(platform::Task<T> task) {
    co_await std::move(task);
  }

  template <class T>
  static platform::Task<void> store(platform::Task<T> task, std::optional<T>* out) {
    out->emplace(co_await std::move(task));
  }
};

// Switched on, connected and the handshake landed; a stop takes the tunnel
// down. The observation keeps running.
inline void makeProtected(ModelHarness& h) {
  h.switchedOn();
  h.manager->currentStatus = TunnelManagerStatus::connected;
  h.start(h.model->observe());
  ASSERT_EQ(h.model->state(), MenubarTunnelState::protected_);
  const auto manager = h.manager.get();
  manager->onStop = [manager] { manager->currentStatus = TunnelManagerStatus::disconnected; };
  h.journal->clear();
}

}  // namespace vesk::testing
