#include "VeskKit/account/billing/StorePurchaseOutcome.hpp"

#include <unordered_set>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Failure = StorePurchaseFailure;
using Kind = StorePurchaseOutcome::Kind;

TEST(StorePurchaseOutcomeTests, EachFailureIsItsOwnValueInItsOrderAndSurvivesTheOutcome) {
  const Failure failures[] = {Failure::productUnavailable, Failure::unverified, Failure::storeError};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int>(failures[i]), i);
  EXPECT_EQ(std::unordered_set<Failure>(std::begin(failures), std::end(failures)).size(), 3u);

  for (const Failure failure : failures) {
    const StorePurchaseOutcome outcome = StorePurchaseOutcome::failed(failure);
    EXPECT_EQ(outcome.kind(), Kind::failed);
    EXPECT_EQ(outcome.failure(), failure);
    EXPECT_EQ(outcome.productID(), std::nullopt);
    EXPECT_EQ(outcome.purchaseToken(), std::nullopt);
    for (const Failure other : failures) {
      EXPECT_EQ(outcome == StorePurchaseOutcome::failed(other), failure == other);
    }
    EXPECT_NE(outcome, StorePurchaseOutcome::cancelled());
    EXPECT_NE(outcome, StorePurchaseOutcome::pending());
  }
  EXPECT_EQ(StorePurchaseOutcome::completed("app.vesk.pro.yearly", "t").failure(), std::nullopt);
  EXPECT_EQ(StorePurchaseOutcome::cancelled().failure(), std::nullopt);
}

}  // namespace
}  // namespace vesk
