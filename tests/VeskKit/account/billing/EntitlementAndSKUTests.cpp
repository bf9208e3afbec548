#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/BillingPlanSKU.hpp"
#include "VeskKit/account/billing/PaywallEntitlementOperations.hpp"
#include "VeskKit/account/document/MeResponse.hpp"
#include "tests/VeskKit/account/document/AccountDocuments.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::Document;

MeResponse withSubscription(std::optional<Document> subscription) {
  Document document = testing::minimalDocument();
  if (subscription) document["subscription"] = *subscription;
  return testing::decodeWire<MeResponse>(document);
}

TEST(EntitlementAndSKUTests, OnlyAnActiveSubscriptionCountsFromTheDocument) {
  Document active = testing::subscriptionDocument();
  Document inactive = testing::subscriptionDocument();
  inactive["active"] = false;
  // An inactive subscription counts as none, whatever its status word and dates say.
  Document inactiveButActiveWords = inactive;
  inactiveButActiveWords["status"] = "active";
  inactiveButActiveWords["auto_renew"] = true;
  EXPECT_EQ(paywallEntitlement(withSubscription(active)), PaywallEntitlement::subscribed);
  EXPECT_EQ(paywallEntitlement(withSubscription(inactive)), PaywallEntitlement::none);
  EXPECT_EQ(paywallEntitlement(withSubscription(inactiveButActiveWords)), PaywallEntitlement::none);
  EXPECT_EQ(paywallEntitlement(withSubscription(std::nullopt)), PaywallEntitlement::none);
  EXPECT_EQ(paywallEntitlement(withSubscription(Document(nullptr))), PaywallEntitlement::none);
}

BillingPlan plan(std::string sku, std::string period) {
  return BillingPlan(std::move(sku), std::move(period), 499, "USD", 10);
}

TEST(EntitlementAndSKUTests, TheFirstPlanOfThePeriodsSlugGivesTheSKU) {
  const std::vector<BillingPlan> plans = {plan("m-1", "monthly"), plan("y-1", "yearly"), plan("y-2", "yearly"),
                                          plan("t-bad", "two_years"), plan("t-1", "two_year"),
                                          plan("m-upper", "Monthly")};
  EXPECT_EQ(sku(plans, PaywallPeriod::monthly), "m-1");
  EXPECT_EQ(sku(plans, PaywallPeriod::yearly), "y-1");
  EXPECT_EQ(sku(plans, PaywallPeriod::twoYears), "t-1");
  EXPECT_EQ(sku({plan("t-bad", "two_years"), plan("m-upper", "Monthly")}, PaywallPeriod::twoYears), std::nullopt);
  EXPECT_EQ(sku({plan("m-upper", "Monthly")}, PaywallPeriod::monthly), std::nullopt);
  EXPECT_EQ(sku({}, PaywallPeriod::yearly), std::nullopt);
}

}  // namespace
}  // namespace vesk
