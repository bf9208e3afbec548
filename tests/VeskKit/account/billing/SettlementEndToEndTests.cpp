// The settlement rails with reporters an app would write over the report
// calls, against the stand-in's ledger and a store in memory: a purchase is
// never lost (its transaction stays unfinished until the control plane has
// taken it) and never applied twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VeskKit/account/billing/BillingCalls.hpp"
#include "VeskKit/account/billing/GiftRail.hpp"
#include "VeskKit/account/billing/PurchaseRail.hpp"
#include "VeskKit/account/billing/PurchaseReportRequest.hpp"
#include "VeskKit/control_plane/session/SignedInCall.hpp"
#include "platform/core/Background.hpp"
#include "tests/VeskKit/account/billing/BillingCallsFixture.hpp"
#include "tests/support/InMemoryStore.hpp"

namespace vesk {
namespace {

using testing::Gate;
using GiftResult = Expected<GiftReportOutcome, GiftReportFailure>;
using PurchaseResult = Expected<PurchaseReportOutcome, PurchaseReportFailure>;

// Each report is one call on the network pool, signed with the session's
// bearer, the nonce the client's store gives and the server clock's time.
class CallingPurchaseReporter final : public PurchaseReporting {
 public:
  CallingPurchaseReporter(ControlPlaneClient client, std::shared_ptr<DeviceKey> key, std::string bearer)
      : client_(std::move(client)), key_(std::move(key)), bearer_(std::move(bearer)) {}

  platform::Task<PurchaseResult> report(std::string purchaseToken) override {
    auto work = [this, purchaseToken] {
      const ControlPlaneCredentials credentials = SignedInCall::credentials(client_, bearer_, *key_);
      return reportPurchase(client_, PurchaseReportRequest::appleProvider, purchaseToken, *credentials.bearer,
                            credentials.key, credentials.nonce, credentials.unixSeconds);
    };
    co_return co_await platform::onNetwork(work);
  }

 private:
  ControlPlaneClient client_;
  std::shared_ptr<DeviceKey> key_;
  std::string bearer_;
};

class CallingGiftReporter final : public GiftReporting {
 public:
  CallingGiftReporter(ControlPlaneClient client, std::shared_ptr<DeviceKey> key, std::string bearer)
      : client_(std::move(client)), key_(std::move(key)), bearer_(std::move(bearer)) {}

  platform::Task<GiftResult> report(std::string productID, std::string purchaseToken) override {
    auto work = [this, productID, purchaseToken] {
      const ControlPlaneCredentials credentials = SignedInCall::credentials(client_, bearer_, *key_);
      return reportGiftPurchase(client_, PurchaseReportRequest::appleProvider, productID, purchaseToken,
                                *credentials.bearer, credentials.key, credentials.nonce, credentials.unixSeconds);
    };
    co_return co_await platform::onNetwork(work);
  }

 private:
  ControlPlaneClient client_;
  std::shared_ptr<DeviceKey> key_;
  std::string bearer_;
};

class SettlementEndToEndTests : public testing::BillingCallsFixture {
 protected:
  // Finishes on the store; counts a finish that comes before the ledger has
  // applied the purchase or given the gift's code.
  PurchaseRail::Finisher finisher(const std::string& token) {
    return [this, token] {
      if (billing.applications(token) == 0 && !billing.giftDelivered(token)) ++finishesBeforeTaken;
      return store->finish(token);
    };
  }

  PurchaseSettlement settle(const std::string& token) {
    return rig.runner.run(purchaseRail.settle(token, finisher(token)));
  }
  GiftResult settleGift(const std::string& productID, const std::string& token) {
    return rig.runner.run(giftRail.settle(productID, token, finisher(token)));
  }

  std::string buy(const std::string& productID) {
    const auto reference = platform::UUID::parse(testing::StandInBilling::accountRef);
    const StorePurchaseOutcome outcome = rig.runner.run(store->purchase(productID, *reference));
    EXPECT_EQ(outcome.kind(), StorePurchaseOutcome::Kind::completed);
    return outcome.purchaseToken().value_or("");
  }

  std::vector<std::string> restoredTokens() {
    const StoreRestoreOutcome outcome = rig.runner.run(store->restore());
    std::vector<std::string> tokens;
    for (const StoreRestoredPurchase& purchase : outcome.purchases().value_or(std::vector<StoreRestoredPurchase>{})) {
      tokens.push_back(purchase.purchaseToken());
    }
    return tokens;
  }

  void TearDown() override { EXPECT_EQ(finishesBeforeTaken, 0) << "a transaction was finished before it was taken"; }

  std::shared_ptr<testing::InMemoryStore> store = std::make_shared<testing::InMemoryStore>();
  PurchaseRail purchaseRail{std::make_shared<CallingPurchaseReporter>(rig.client, rig.keys->key, bearer)};
  GiftRail giftRail{std::make_shared<CallingGiftReporter>(rig.client, rig.keys->key, bearer)};
  std::atomic<int> finishesBeforeTaken = 0;
};

TEST_F(SettlementEndToEndTests, APurchaseWhoseAnswerIsLostIsDeliveredAgainAndFinishesOnReplayAppliedOnce) {
  const std::string token = buy("app.vesk.pro.yearly");
  billing.losePurchaseAnswers(1);

  EXPECT_EQ(settle(token), PurchaseSettlement::unsettled(PurchaseReportFailure::transportFailure));
  EXPECT_EQ(billing.applications(token), 1) << "the stand-in applied it before the answer was lost";
  EXPECT_FALSE(store->isFinished(token));

  const std::vector<std::string> delivered = restoredTokens();
  ASSERT_EQ(delivered, std::vector<std::string>{token});
  EXPECT_EQ(settle(delivered[0]), PurchaseSettlement::answered(PurchaseReportOutcome::replayed));
  EXPECT_EQ(billing.applications(token), 1);
  EXPECT_EQ(billing.purchaseReports(token), 2);
  EXPECT_EQ(store->finishCount(token), 1);
  EXPECT_TRUE(restoredTokens().empty());
}

TEST_F(SettlementEndToEndTests, TheSameTokenReportedTwiceAtOnceIsAppliedOnceAndFinished) {
  const std::string token = buy("app.vesk.pro.monthly");
  Gate gate;
  billing.holdReports(&gate);
  auto first = rig.runner.start(purchaseRail.settle(token, finisher(token)));
  auto second = rig.runner.start(purchaseRail.settle(token, finisher(token)));
  ASSERT_TRUE(billing.waitForReports(2)) << "both reports are at the ledger at once";
  gate.open();

  std::vector<PurchaseSettlement> settled{testing::TaskRunner::await(first), testing::TaskRunner::await(second)};
  const auto applied = PurchaseSettlement::answered(PurchaseReportOutcome::applied);
  const auto replayed = PurchaseSettlement::answered(PurchaseReportOutcome::replayed);
  EXPECT_EQ(std::count(settled.begin(), settled.end(), applied), 1);
  EXPECT_EQ(std::count(settled.begin(), settled.end(), replayed), 1);
  EXPECT_EQ(billing.applications(token), 1);
  EXPECT_EQ(billing.purchaseReports(token), 2);
  EXPECT_TRUE(store->isFinished(token));
  EXPECT_TRUE(restoredTokens().empty());
  billing.holdReports(nullptr);
}

TEST_F(SettlementEndToEndTests, AGiftStaysUnfinishedWhilePendingAndFinishesOnceMinted) {
  const std::string productID = "app.vesk.gift.yearly";
  const std::string token = buy(productID);

  for (int delivery = 0; delivery < 2; ++delivery) {
    EXPECT_EQ(settleGift(productID, token), GiftResult(GiftReportOutcome::pending()));
    EXPECT_FALSE(store->isFinished(token));
    EXPECT_EQ(restoredTokens(), std::vector<std::string>{token});
  }

  billing.mintGift(token, "GIFT-1");
  const GiftResult minted = settleGift(productID, token);
  ASSERT_TRUE(minted);
  ASSERT_TRUE(minted->code());
  EXPECT_EQ(minted->code()->code(), "GIFT-1");
  EXPECT_EQ(minted->code()->period(), "yearly");
  EXPECT_EQ(minted->code()->expiresAt(),
            testing::StandInControlPlane::rfc3339(testing::rigServerUnix + 365 * 86400));
  EXPECT_EQ(store->finishCount(token), 1);
  EXPECT_TRUE(restoredTokens().empty());
  EXPECT_EQ(billing.giftReports(token), 3);
}

}  // namespace
}  // namespace vesk
