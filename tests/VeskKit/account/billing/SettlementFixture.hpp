#pragma once

// A store in memory, a scripted reporter for each rail and a runner with a
// thread of its own; finishers that finish on the store and count any
// finish that comes before the control plane answered the token.

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/GiftRail.hpp"
#include "VeskKit/account/billing/PurchaseRail.hpp"
#include "tests/support/InMemoryStore.hpp"
#include "tests/support/ReporterDoubles.hpp"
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

  void TearDown() override { EXPECT_EQ(finishesBeforeAnswer, 0) << "a transaction was finished before its answer"; }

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
