#include "VeskKit/account/billing/PurchaseRail.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/UnwiredPurchaseReporting.hpp"
#include "tests/VeskKit/account/billing/SettlementFixture.hpp"

namespace vesk {
namespace {

using testing::Gate;
using testing::ScriptedPurchaseReporter;
using PurchaseAnswer = ScriptedPurchaseReporter::Answer;

template <class T>
platform::Task<T> joined(platform::TaskHandle<T> handle) {
  co_return co_await handle;
}

class PurchaseRailTests : public testing::SettlementFixture {};

struct ReplyCase {
  const char* name;
  PurchaseAnswer answer;
  PurchaseSettlement expected;
  int finishes;
  TransactionDisposition disposition;
  bool entitlementExists;
};

const std::vector<ReplyCase>& replyCases() {
  using O = PurchaseReportOutcome;
  using F = PurchaseReportFailure;
  using S = PurchaseSettlement;
  using D = TransactionDisposition;
  static const std::vector<ReplyCase> cases = {
      {"applied", PurchaseAnswer(O::applied), S::answered(O::applied), 1, D::finish, true},
      {"replayed", PurchaseAnswer(O::replayed), S::answered(O::replayed), 1, D::finish, true},
      {"ignored", PurchaseAnswer(O::ignored), S::answered(O::ignored), 1, D::finish, false},
      {"processing", PurchaseAnswer(O::processing), S::answered(O::processing), 0, D::keepPending, false},
      {"unrecognised", PurchaseAnswer(O::unrecognised), S::answered(O::unrecognised), 0, D::keepPending, false},
      {"authenticationRequired", Unexpected{F::authenticationRequired}, S::unsettled(F::authenticationRequired), 0,
       D::keepPending, false},
      {"providerNotRegistered", Unexpected{F::providerNotRegistered}, S::unsettled(F::providerNotRegistered), 0,
       D::keepPending, false},
      {"rejected", Unexpected{F::rejected}, S::unsettled(F::rejected), 0, D::keepPending, false},
      {"verificationUnavailable", Unexpected{F::verificationUnavailable}, S::unsettled(F::verificationUnavailable), 0,
       D::keepPending, false},
      {"serverError", Unexpected{F::serverError}, S::unsettled(F::serverError), 0, D::keepPending, false},
      {"transportFailure", Unexpected{F::transportFailure}, S::unsettled(F::transportFailure), 0, D::keepPending,
       false},
      {"notWired", Unexpected{F::notWired}, S::unsettled(F::notWired), 0, D::keepPending, false},
  };
  return cases;
}

TEST_F(PurchaseRailTests, FinishesOnlyWhatTheControlPlaneTook) {
  for (const ReplyCase& c : replyCases()) {
    const std::string token = buy();
    purchaseReporter->thenAnswer(c.answer);
    const PurchaseSettlement settlement = settle(token);
    EXPECT_EQ(settlement, c.expected) << c.name;
    EXPECT_EQ(settlement.disposition(), c.disposition) << c.name;
    EXPECT_EQ(settlement.entitlementExists(), c.entitlementExists) << c.name;
    EXPECT_EQ(store->finishCount(token), c.finishes) << c.name;
  }
  EXPECT_EQ(purchaseReporter->arrivals().size(), replyCases().size());
}

TEST_F(PurchaseRailTests, SettlingWithoutAFinisherNeverFinishes) {
  for (const ReplyCase& c : replyCases()) {
    const std::string token = buy();
    purchaseReporter->thenAnswer(c.answer);
    EXPECT_EQ(runner.run(purchaseRail.settle(token)), c.expected) << c.name;
    EXPECT_FALSE(store->isFinished(token)) << c.name;
  }
}

TEST_F(PurchaseRailTests, ReportsTheTokenUnchanged) {
  const std::string token = " Tok/en é ";
  store->deliver("app.vesk.pro.monthly", token);
  (void)settle(token);
  EXPECT_EQ(purchaseReporter->arrivals(), std::vector<std::string>{token});
  EXPECT_EQ(store->finishCount(token), 1);
}

TEST_F(PurchaseRailTests, AFailedReportSettlesAfterTheStoreDeliversItAgain) {
  const std::string token = buy();
  purchaseReporter->thenAnswer(Unexpected{PurchaseReportFailure::transportFailure});
  EXPECT_EQ(settle(token), PurchaseSettlement::unsettled(PurchaseReportFailure::transportFailure));
  EXPECT_EQ(restoredTokens(), std::vector<std::string>{token});

  EXPECT_EQ(settle(token), PurchaseSettlement::answered(PurchaseReportOutcome::applied));
  EXPECT_EQ(store->finishCount(token), 1);
  EXPECT_TRUE(restoredTokens().empty());
}

TEST_F(PurchaseRailTests, ProcessingStaysUnfinishedUntilTheReportIsApplied) {
  const std::string token = buy();
  purchaseReporter->thenAnswer(PurchaseReportOutcome::processing);
  EXPECT_EQ(settle(token), PurchaseSettlement::answered(PurchaseReportOutcome::processing));
  EXPECT_EQ(restoredTokens(), std::vector<std::string>{token});

  EXPECT_EQ(settle(restoredTokens().front()), PurchaseSettlement::answered(PurchaseReportOutcome::applied));
  EXPECT_EQ(store->finishCount(token), 1);
  EXPECT_TRUE(store->unfinishedTokens().empty());
}

TEST_F(PurchaseRailTests, AFinisherThatFailsLeavesTheTransactionForItsReplay) {
  const std::string token = buy();
  const PurchaseSettlement first = runner.run(purchaseRail.settle(token, storeGoneFinish));
  EXPECT_EQ(first, PurchaseSettlement::answered(PurchaseReportOutcome::applied));
  EXPECT_EQ(restoredTokens(), std::vector<std::string>{token});

  // The control plane has it already: the store's next delivery replays.
  EXPECT_EQ(settle(token), PurchaseSettlement::answered(PurchaseReportOutcome::replayed));
  EXPECT_EQ(store->finishCount(token), 1);
  EXPECT_TRUE(restoredTokens().empty());
}

TEST_F(PurchaseRailTests, AFinishLostOnTheWaySettlesOnReplay) {
  const std::string token = buy();
  store->dropFinishes = true;
  EXPECT_EQ(settle(token), PurchaseSettlement::answered(PurchaseReportOutcome::applied));
  EXPECT_FALSE(store->isFinished(token));

  store->dropFinishes = false;
  ASSERT_EQ(restoredTokens(), std::vector<std::string>{token});
  EXPECT_EQ(settle(token), PurchaseSettlement::answered(PurchaseReportOutcome::replayed));
  EXPECT_EQ(store->finishCount(token), 1);
  EXPECT_TRUE(store->unfinishedTokens().empty());
}

TEST_F(PurchaseRailTests, OneTokenSettledTwiceAtOnceEndsFinished) {
  Gate latch;
  purchaseReporter->latch = &latch;
  const std::string token = buy();
  auto first = runner.start(purchaseRail.settle(token, finisher(token)));
  auto second = runner.start(purchaseRail.settle(token, finisher(token)));
  ASSERT_TRUE(purchaseReporter->waitForReports(2));
  EXPECT_FALSE(store->isFinished(token));
  latch.open();

  const PurchaseSettlement a = testing::TaskRunner::await(first);
  const PurchaseSettlement b = testing::TaskRunner::await(second);
  EXPECT_TRUE(a.entitlementExists() && b.entitlementExists());
  EXPECT_NE(a, b) << "one applied, one replayed";
  EXPECT_EQ(store->finishCount(token), 2);
  EXPECT_TRUE(store->unfinishedTokens().empty());
}

TEST_F(PurchaseRailTests, ManyTokensSettleAtOnce) {
  Gate latch;
  purchaseReporter->latch = &latch;
  std::vector<std::string> tokens;
  std::vector<std::future<PurchaseSettlement>> settling;
  for (int i = 0; i < 6; ++i) {
    tokens.push_back(buy());
    settling.push_back(runner.start(purchaseRail.settle(tokens.back(), finisher(tokens.back()))));
  }
  ASSERT_TRUE(purchaseReporter->waitForReports(tokens.size()));
  latch.open();
  for (auto& s : settling) EXPECT_EQ(testing::TaskRunner::await(s), PurchaseSettlement::answered(PurchaseReportOutcome::applied));
  for (const std::string& token : tokens) EXPECT_EQ(store->finishCount(token), 1) << token;
}

TEST_F(PurchaseRailTests, AnAnsweredReportIsFinishedEvenWhenTheTaskWasCancelledMeanwhile) {
  Gate latch;
  purchaseReporter->latch = &latch;
  const std::string token = buy();
  const platform::TaskHandle<PurchaseSettlement> handle =
      platform::spawn(runner, purchaseRail.settle(token, finisher(token)));
  ASSERT_TRUE(purchaseReporter->waitForReports(1));
  handle.cancel();
  latch.open();
  EXPECT_EQ(runner.run(joined(handle)), PurchaseSettlement::answered(PurchaseReportOutcome::applied));
  EXPECT_EQ(store->finishCount(token), 1);
}

TEST_F(PurchaseRailTests, CancellationOfTheReporterOrTheFinisherPropagates) {
  const std::string token = buy();
  purchaseReporter->thenThrow(platform::CancellationError());
  EXPECT_THROW((void)settle(token), platform::CancellationError);
  EXPECT_FALSE(store->isFinished(token));

  EXPECT_THROW((void)runner.run(purchaseRail.settle(token, cancelledFinish)), platform::CancellationError);
  EXPECT_FALSE(store->isFinished(token));
  EXPECT_EQ(restoredTokens(), std::vector<std::string>{token});
}

// The owner may let the rail go at every step of a settlement: it runs to
// its end all the same, finishes what the control plane took, and touches
// nothing of the rail (the sanitizer watches).
TEST_F(PurchaseRailTests, TheRailMayGoAwayAtEveryStepOfItsSettlement) {
  for (const RailGoes step : everyStep) {
    SCOPED_TRACE(describe(step));
    const std::string token = buy();
    const std::optional<PurchaseSettlement> settled = settleLettingTheRailGo<PurchaseRail>(
        step, purchaseReporter, token,
        std::function<platform::Task<PurchaseSettlement>(const PurchaseRail&, PurchaseRail::Finisher)>(
            [token](const PurchaseRail& rail, PurchaseRail::Finisher finish) {
              return rail.settle(token, std::move(finish));
            }));
    EXPECT_EQ(settled, PurchaseSettlement::answered(PurchaseReportOutcome::applied));
    EXPECT_EQ(store->finishCount(token), 1);
  }
}

TEST_F(PurchaseRailTests, AnUnwiredReporterFinishesNothing) {
  const PurchaseRail unwired(std::make_shared<UnwiredPurchaseReporting>());
  EXPECT_FALSE(unwired.reporterIsWired());
  const std::string token = buy();
  EXPECT_EQ(runner.run(unwired.settle(token, finisher(token))),
            PurchaseSettlement::unsettled(PurchaseReportFailure::notWired));
  EXPECT_EQ(runner.run(unwired.settle(token)), PurchaseSettlement::unsettled(PurchaseReportFailure::notWired));
  EXPECT_FALSE(store->isFinished(token));
}

TEST_F(PurchaseRailTests, AnyOtherReporterIsWiredEvenOneThatAlwaysFails) {
  EXPECT_TRUE(purchaseRail.reporterIsWired());
  purchaseReporter->thenAnswer(Unexpected{PurchaseReportFailure::serverError});
  EXPECT_TRUE(purchaseRail.reporterIsWired());
}

}  // namespace
}  // namespace vesk
