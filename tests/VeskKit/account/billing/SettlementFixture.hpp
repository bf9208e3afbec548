#pragma once

// A store in memory, a scripted reporter for each rail and a runner with a
// thread of its own; finishers that finish on the store and count any
// finish that comes before the control plane answered the token.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/GiftRail.hpp"
#include "VeskKit/account/billing/PurchaseRail.hpp"
#include "tests/support/HeldNetworkPool.hpp"
#include "tests/support/InMemoryStore.hpp"
#include "tests/support/ReporterDoubles.hpp"
#include "tests/support/TaskProbes.hpp"
#include "tests/support/TaskRunner.hpp"

namespace vesk::testing {

class SettlementFixture : public ::testing::Test {
 protected:
  PurchaseRail::Finisher finisher(std::string token) {
    return [this, token] {
      if (!purchaseReporter->hasAnswered(token) && !giftReporter->hasAnswered(token)) ++finishesBeforeAnswer;
      return store->finish(token);
    };
  }

  // Finishers that fail: the store went away, or the task was cancelled.
  static platform::Task<void> storeGoneFinish() {
    throw std::runtime_error("the store went away");
    co_return;
  }
  static platform::Task<void> cancelledFinish() {
    throw platform::CancellationError();
    co_return;
  }

  PurchaseSettlement settle(const std::string& token) { return runner.run(purchaseRail.settle(token, finisher(token))); }

  Expected<GiftReportOutcome, GiftReportFailure> settleGift(const std::string& productID, const std::string& token) {
    return runner.run(giftRail.settle(productID, token, finisher(token)));
  }

  // A purchase through the store; its token.
  std::string buy(const std::string& productID = "app.vesk.pro.yearly") {
    const auto reference = platform::UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const StorePurchaseOutcome outcome = runner.run(store->purchase(productID, *reference));
    EXPECT_EQ(outcome.kind(), StorePurchaseOutcome::Kind::completed);
    return outcome.purchaseToken().value_or("");
  }

  // The tokens the store delivers again.
  std::vector<std::string> restoredTokens() {
    const StoreRestoreOutcome outcome = runner.run(store->restore());
    std::vector<std::string> tokens;
    for (const StoreRestoredPurchase& purchase : outcome.purchases().value_or(std::vector<StoreRestoredPurchase>{})) {
      tokens.push_back(purchase.purchaseToken());
    }
    return tokens;
  }

  // Where a settlement stands when the owner lets its rail go.
  enum class RailGoes {
    // settle() has given its task, which nobody has started yet.
    taskMade,
    // The report waits for a thread of the network pool.
    waitingForANetworkThread,
    // The report runs.
    reportOut,
    // The report has answered; its answer waits to be taken in.
    answerOnItsWay,
    // The finisher runs.
    finishing,
  };
  static const char* describe(RailGoes step) {
    switch (step) {
      case RailGoes::taskMade: return "before the task started";
      case RailGoes::waitingForANetworkThread: return "while the report waits for a network thread";
      case RailGoes::reportOut: return "while the report runs";
      case RailGoes::answerOnItsWay: return "while the report's answer is on its way";
      case RailGoes::finishing: return "while the finisher runs";
    }
    return "";
  }
  static constexpr RailGoes everyStep[] = {RailGoes::taskMade, RailGoes::waitingForANetworkThread,
                                           RailGoes::reportOut, RailGoes::answerOnItsWay, RailGoes::finishing};

  // Settles `token` through a rail of its own over `reporter`, which the
  // owner lets go at `step`; the steps run by hand on a queue of the test's
  // thread. `start` settles on the rail with the finisher given. What the
  // settlement gave, none when it did not end.
  template <class Rail, class Reporter, class Result>
  std::optional<Result> settleLettingTheRailGo(
      RailGoes step, const std::shared_ptr<Reporter>& reporter, const std::string& token,
      const std::function<platform::Task<Result>(const Rail&, typename Rail::Finisher)>& start) {
    PostHook hook;
    auto rail = std::make_unique<Rail>(reporter);
    const auto letGo = [&rail] { rail.reset(); };
    typename Rail::Finisher finish = [step, &letGo, finishing = finisher(token)] {
      if (step == RailGoes::finishing) letGo();
      return finishing();
    };
    std::optional<HeldNetworkPool> pool;
    if (step == RailGoes::waitingForANetworkThread) {
      pool.emplace();
      EXPECT_TRUE(pool->holding());
    }
    Gate latch;
    if (step == RailGoes::reportOut || step == RailGoes::answerOnItsWay) reporter->latch = &latch;

    platform::Task<Result> settling = start(*rail, std::move(finish));
    if (step == RailGoes::taskMade) letGo();
    std::optional<Result> result;
    platform::spawn(hook, keep(std::move(settling), &result));
    // The next job posted is the report's answer on its way back from the
    // network pool.
    std::promise<void> back;
    hook.onPost = [&] {
      if (step == RailGoes::answerOnItsWay) letGo();
      back.set_value();
    };
    hook.queue.runUntilIdle();
    if (pool) {
      letGo();
      pool->release();
    }
    if (reporter->latch == &latch) {
      EXPECT_TRUE(reporter->waitForReports(1));
      if (step == RailGoes::reportOut) letGo();
      latch.open();
    }
    EXPECT_EQ(back.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    hook.queue.runUntilIdle();
    reporter->latch = nullptr;
    EXPECT_FALSE(rail) << "the owner let the rail go";
    return result;
  }

  void TearDown() override { EXPECT_EQ(finishesBeforeAnswer, 0) << "a transaction was finished before its answer"; }

  template <class Result>
  static platform::Task<void> keep(platform::Task<Result> task, std::optional<Result>* out) {
    out->emplace(co_await std::move(task));
  }

  std::shared_ptr<InMemoryStore> store = std::make_shared<InMemoryStore>();
  std::shared_ptr<ScriptedPurchaseReporter> purchaseReporter = std::make_shared<ScriptedPurchaseReporter>();
  std::shared_ptr<ScriptedGiftReporter> giftReporter = std::make_shared<ScriptedGiftReporter>();
  PurchaseRail purchaseRail{purchaseReporter};
  GiftRail giftRail{giftReporter};
  std::atomic<int> finishesBeforeAnswer = 0;
  // Last, so it stops before what its tasks use goes away.
  TaskRunner runner;
};

}  // namespace vesk::testing
