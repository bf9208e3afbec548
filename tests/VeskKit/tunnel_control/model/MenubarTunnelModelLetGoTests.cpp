// The owner may let the model go at every step of every operation: the task
// holds the model, the operation runs to its end, and the model goes with
// the last task that holds it. The sanitizer watches for a use after free.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/profile/TunnelPause.hpp"
#include "platform/core/MainQueue.hpp"
#include "tests/VeskKit/tunnel_control/model/ModelHarness.hpp"

namespace vesk::testing {
namespace {

using namespace std::chrono_literals;

// Where the operation stands when the owner lets the model go.
enum class LetGoAt {
  // The operation has given its task, which nobody has started yet.
  taskMade,
  // The task runs on another executor and waits for the main queue.
  hoppingToTheMainQueue,
  // A collaborator's call (the provider, the manager) is out.
  callOut,
  // That call has answered; the answer waits on the main queue to be taken in.
  answerBeingApplied,
};

const char* describe(LetGoAt step) {
  switch (step) {
    case LetGoAt::taskMade: return "before the task started";
    case LetGoAt::hoppingToTheMainQueue: return "while the task waits for the main queue";
    case LetGoAt::callOut: return "while a collaborator's call is out";
    case LetGoAt::answerBeingApplied: return "while the call's answer waits to be applied";
  }
  return "";
}

template <class T>
platform::Task<void> ignoring(platform::Task<T> task) {
  co_await std::move(task);
}

struct Operation {
  const char* name;
  // Whether it starts from a protected tunnel, on-demand armed, rather than
  // a new model.
  bool fromProtected;
  std::function<platform::Task<void>(MenubarTunnelModel&)> start;
};

const std::vector<Operation>& operations() {
  const auto proceed = [] { return true; };
  static const std::vector<Operation> table = {
      {"setOn(true)", false, [](MenubarTunnelModel& m) { return m.setOn(true); }},
      {"setOn(false)", true, [](MenubarTunnelModel& m) { return m.setOn(false); }},
      {"observe()", false, [](MenubarTunnelModel& m) { return m.observe(); }},
      {"pause()", true, [](MenubarTunnelModel& m) { return m.pause(TunnelPause::duration); }},
      {"reapply()", true, [proceed](MenubarTunnelModel& m) { return ignoring(m.reapply(proceed, 0s)); }},
      {"reroute()", true, [proceed](MenubarTunnelModel& m) { return ignoring(m.reroute(proceed, 0s)); }},
      {"configurationExists()", false, [](MenubarTunnelModel& m) { return ignoring(m.configurationExists()); }},
      {"installConfiguration()", false, [](MenubarTunnelModel& m) { return ignoring(m.installConfiguration()); }},
      {"isOnDemandArmed()", false, [](MenubarTunnelModel& m) { return ignoring(m.isOnDemandArmed()); }},
      {"applyOnDemand()", true,
       [proceed](MenubarTunnelModel& m) { return m.applyOnDemand(TunnelOnDemandArming::followPreference, proceed); }},
      {"disconnectIfLive()", true, [](MenubarTunnelModel& m) { return m.disconnectIfLive(); }},
  };
  return table;
}

TEST(MenubarTunnelLetGoTests, TheOwnerMayLetTheModelGoAtEveryStepOfEveryOperation) {
  for (const Operation& operation : operations()) {
    for (const LetGoAt step :
         {LetGoAt::taskMade, LetGoAt::hoppingToTheMainQueue, LetGoAt::callOut, LetGoAt::answerBeingApplied}) {
      SCOPED_TRACE(std::string(operation.name) + " " + describe(step));
      ModelHarness h;
      if (operation.fromProtected) {
        makeProtected(h);
        h.manager->onDemandSetting = armed;
      }
      const std::weak_ptr<MenubarTunnelModel> watched = h.model;
      const auto letGo = [&h] {
        h.stateWatch.reset();
        h.model.reset();
      };
      // Every call to a collaborator waits at a gate until the answer.
      const std::vector<std::shared_ptr<AsyncGate>> gates = {
          h.provider->script.hold(), h.manager->loadScript.hold(), h.manager->saveScript.hold(),
          h.manager->saveOnDemandScript.hold()};
      const auto answer = [&h, &gates] {
        for (const auto& gate : gates) gate->open();
        h.manager->finishUpdates();
      };

      platform::MainQueue elsewhere;
      platform::Task<void> task = operation.start(*h.model);
      std::optional<platform::TaskHandle<>> running;
      switch (step) {
        case LetGoAt::taskMade:
          letGo();
          running = platform::spawn(h.queue, std::move(task));
          answer();
          break;
        case LetGoAt::hoppingToTheMainQueue:
          running = platform::spawn(elsewhere, std::move(task));
          elsewhere.runUntilIdle();
          letGo();
          answer();
          break;
        case LetGoAt::callOut:
        case LetGoAt::answerBeingApplied: {
          running = platform::spawn(h.queue, std::move(task));
          h.queue.runUntilIdle();
          ASSERT_FALSE(running->isDone()) << "a call is out";
          if (step == LetGoAt::callOut) {
            letGo();
            answer();
          } else {
            answer();
            letGo();
          }
          break;
        }
      }
      EXPECT_FALSE(watched.expired()) << "the operation holds the model";
      h.queue.runUntilIdle();
      elsewhere.runUntilIdle();
      // observe() runs until the status stream ends, which it may have
      // subscribed to only now; a resume a pause started ends with the model.
      h.manager->finishUpdates();
      h.queue.runUntilIdle();
      elsewhere.runUntilIdle();
      EXPECT_TRUE(running->isDone()) << "the operation runs to its end";
      EXPECT_TRUE(watched.expired()) << "the model goes with the last task that holds it";
      EXPECT_EQ(h.clock.sleeperCount(), 0u);
    }
  }
}

}  // namespace
}  // namespace vesk::testing
