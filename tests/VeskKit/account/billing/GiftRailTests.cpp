#include "VeskKit/account/billing/GiftRail.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/VeskKit/account/billing/SettlementFixture.hpp"

namespace vesk {
namespace {

using testing::Gate;
using GiftAnswer = testing::ScriptedGiftReporter::Answer;

constexpr const char* giftProduct = "app.vesk.gift.yearly";

class GiftRailTests : public testing::SettlementFixture {};

TEST(GiftRailProductTests, AGiftProductIsThePrefixAndMore) {
  const struct {
    const char* productID;
    bool isGift;
  } cases[] = {
      {"app.vesk.gift.", false},
      {"app.vesk.gift.y", true},
      {"app.vesk.gift.yearly", true},
      {"app.vesk.gift./", true},
      // A combining mark joins the prefix's final "."; a character after it
      // is one of its own.
      {"app.vesk.gift.\u0301", false},
      {"app.vesk.gift.\u0301\u0308", false},
      {"app.vesk.gift.\u0301y", true},
      {"app.vesk.gift.\u00e9", true},
      {"app.vesk.gift.e\u0301", true},
      {"app.vesk.gift.\xFF", true},
      {"App.vesk.gift.yearly", false},
      {"app.vesk.GIFT.yearly", false},
      {"app.vesk.gift", false},
      {"app.vesk.giftyearly", false},
      {" app.vesk.gift.yearly", false},
      {"app.vesk.pro.yearly", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(GiftRail::isGiftProduct(c.productID), c.isGift) << c.productID;
  EXPECT_EQ(GiftRail::productIDPrefix, "app.vesk.gift.");
}

TEST_F(GiftRailTests, FinishesOnlyOnceACodeIsMinted) {
  using F = GiftReportFailure;
  const GiftCode code("ABCD-1234", "yearly", "2030-01-01");
  const struct {
    const char* name;
    GiftAnswer answer;
    int finishes;
  } cases[] = {
      {"minted", GiftAnswer(GiftReportOutcome::minted(code)), 1},
      {"pending", GiftAnswer(GiftReportOutcome::pending()), 0},
      {"authenticationRequired", Unexpected{F::authenticationRequired}, 0},
      {"providerNotRegistered", Unexpected{F::providerNotRegistered}, 0},
      {"notYourPurchase", Unexpected{F::notYourPurchase}, 0},
      {"purchaseNotValid", Unexpected{F::purchaseNotValid}, 0},
      {"rejected", Unexpected{F::rejected}, 0},
      {"verificationUnavailable", Unexpected{F::verificationUnavailable}, 0},
      {"serverError", Unexpected{F::serverError}, 0},
      {"transportFailure", Unexpected{F::transportFailure}, 0},
  };
  for (const auto& c : cases) {
    const std::string token = buy(giftProduct);
    giftReporter->thenAnswer(c.answer);
    EXPECT_EQ(settleGift(giftProduct, token), c.answer) << c.name;
    EXPECT_EQ(store->finishCount(token), c.finishes) << c.name;
  }
}

TEST_F(GiftRailTests, PendingThenMintedOnTheNextDelivery) {
  const std::string token = buy(giftProduct);
  giftReporter->thenAnswer(GiftReportOutcome::pending());
  EXPECT_EQ(settleGift(giftProduct, token), GiftAnswer(GiftReportOutcome::pending()));
  ASSERT_EQ(restoredTokens(), std::vector<std::string>{token});

  const GiftAnswer minted = settleGift(giftProduct, token);
  ASSERT_TRUE(minted);
  EXPECT_EQ(minted->code()->code(), "CODE-" + token);
  EXPECT_EQ(store->finishCount(token), 1);
  EXPECT_TRUE(restoredTokens().empty());
}

TEST_F(GiftRailTests, AFinisherThatFailsLeavesTheTransactionForTheNextDelivery) {
  const std::string token = buy(giftProduct);
  const GiftAnswer first = runner.run(giftRail.settle(giftProduct, token, storeGoneFinish));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind(), GiftReportOutcome::Kind::minted);
  ASSERT_EQ(restoredTokens(), std::vector<std::string>{token});

  // The control plane answers the same code again ("existing").
  EXPECT_EQ(settleGift(giftProduct, token), first);
  EXPECT_EQ(store->finishCount(token), 1);
}

TEST_F(GiftRailTests, OneTokenSettledTwiceAtOnceEndsFinished) {
  Gate latch;
  giftReporter->latch = &latch;
  const std::string token = buy(giftProduct);
  auto first = runner.start(giftRail.settle(giftProduct, token, finisher(token)));
  auto second = runner.start(giftRail.settle(giftProduct, token, finisher(token)));
  ASSERT_TRUE(giftReporter->waitForReports(2));
  EXPECT_FALSE(store->isFinished(token));
  latch.open();
  EXPECT_TRUE(testing::TaskRunner::await(first));
  EXPECT_TRUE(testing::TaskRunner::await(second));
  EXPECT_TRUE(store->unfinishedTokens().empty());
}

// The owner may let the rail go at every step of a settlement: it runs to
// its end all the same, finishes once the code is minted, and touches
// nothing of the rail (the sanitizer watches).
TEST_F(GiftRailTests, TheRailMayGoAwayAtEveryStepOfItsSettlement) {
  using Report = Expected<GiftReportOutcome, GiftReportFailure>;
  for (const RailGoes step : everyStep) {
    SCOPED_TRACE(describe(step));
    const std::string token = buy("app.vesk.gift.yearly");
    const std::optional<Report> settled = settleLettingTheRailGo<GiftRail>(
        step, giftReporter, token,
        std::function<platform::Task<Report>(const GiftRail&, GiftRail::Finisher)>(
            [token](const GiftRail& rail, GiftRail::Finisher finish) {
              return rail.settle("app.vesk.gift.yearly", token, std::move(finish));
            }));
    ASSERT_TRUE(settled);
    ASSERT_TRUE(*settled);
    EXPECT_EQ((*settled)->kind(), GiftReportOutcome::Kind::minted);
    EXPECT_EQ(store->finishCount(token), 1);
  }
}

TEST_F(GiftRailTests, PassesBothValuesAndCancellationThrough) {
  const std::string token = buy(giftProduct);
  giftReporter->thenThrow(platform::CancellationError());
  EXPECT_THROW((void)settleGift(giftProduct, token), platform::CancellationError);
  EXPECT_THROW((void)runner.run(giftRail.settle(giftProduct, token, cancelledFinish)), platform::CancellationError);
  EXPECT_FALSE(store->isFinished(token));
  EXPECT_EQ(giftReporter->arrivals(), (std::vector<std::string>{token, token}));
}

}  // namespace
}  // namespace vesk
