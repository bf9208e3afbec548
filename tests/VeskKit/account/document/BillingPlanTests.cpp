#include "VeskKit/account/document/BillingPlan.hpp"

#include <gtest/gtest.h>

#include "VeskKit/account/document/BillingPeriod.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

Document planDocument() {
  return {{"sku", "vesk.pro.yearly"}, {"period", "yearly"}, {"amount_minor", 4999}, {"currency", "USD"}, {"max_devices", 10}};
}

TEST(BillingPlanTests, ReadsEveryMemberAndWritesThemInOrder) {
  const BillingPlan plan = decodeWire<BillingPlan>(planDocument());
  EXPECT_EQ(plan, BillingPlan("vesk.pro.yearly", "yearly", 4999, "USD", 10));
  EXPECT_EQ(VeskJSON::encoder().encode(plan),
            R"({"sku":"vesk.pro.yearly","period":"yearly","amount_minor":4999,"currency":"USD","max_devices":10})");
  Document extra = planDocument();
  extra["trial"] = {{"days", "7"}};
  EXPECT_EQ(decodeWire<BillingPlan>(extra), plan);
}

TEST(BillingPlanTests, EveryMemberIsRequired) {
  testing::expectRequired<BillingPlan>(planDocument(), {
                                                           {{"sku"}, 1},
                                                           {{"period"}, Document::array()},
                                                           {{"amount_minor"}, "4999"},
                                                           {{"currency"}, 840},
                                                           {{"max_devices"}, "10"},
                                                       });
  for (const char* key : {"amount_minor", "max_devices"}) {
    const auto failure = decodingFailure<BillingPlan>(edited(planDocument(), {key}, 49.99));
    ASSERT_TRUE(failure) << key;
    EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted) << key;
  }
  // One bad plan fails the list it came in.
  EXPECT_TRUE(decodingFailure<std::vector<BillingPlan>>({planDocument(), edited(planDocument(), {"amount_minor"}, 4.5)}));
}

TEST(BillingPlanTests, WordsAndLimitsAreCarriedAsTheyCame) {
  EXPECT_EQ(decodeWire<BillingPlan>(edited(planDocument(), {"period"}, "weekly")).period(), "weekly");
  EXPECT_EQ(decodeWire<BillingPlan>(edited(planDocument(), {"max_devices"}, 0)).maxDevices(), 0);
  EXPECT_NE(BillingPlan("p", "yearly", 1, "USD", 1), BillingPlan("p", "yearly", 1, "EUR", 1));
  EXPECT_EQ(BillingPeriod::monthly, "monthly");
  EXPECT_EQ(BillingPeriod::yearly, "yearly");
  EXPECT_EQ(BillingPeriod::twoYear, "two_year");
  EXPECT_EQ(defaultMaxDevices, 10);
}

}  // namespace
}  // namespace vesk
