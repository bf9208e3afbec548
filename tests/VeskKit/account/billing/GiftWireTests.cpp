#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/GiftCheckoutRequest.hpp"
#include "VeskKit/account/billing/GiftCheckoutResponse.hpp"
#include "VeskKit/account/billing/GiftCheckoutStatus.hpp"
#include "VeskKit/account/billing/GiftPlan.hpp"
#include "VeskKit/account/billing/GiftPurchaseReportRequest.hpp"
#include "VeskKit/account/billing/GiftPurchaseReportResponse.hpp"
#include "VeskKit/account/billing/GiftReportFailure.hpp"
#include "VeskKit/account/billing/GiftSessionID.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/WireDocument.hpp"
#include "tests/support/Listed.hpp"

namespace vesk {
namespace {

using testing::listed;

using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;

constexpr const char* giftReference = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

std::string encoded(const auto& value) { return VeskJSON::encoder().encode(value); }

TEST(GiftWireTests, PlanRowsReadWithWholeAmounts) {
  EXPECT_EQ(GiftPlan::path, "/v1/gifts/plans");
  EXPECT_EQ(GiftPlan::storeRail, "store");
  const Document valid = {{"period", "yearly"}, {"amount_minor", 4990}, {"currency", "USD"}};
  EXPECT_EQ(decodeWire<GiftPlan>(valid), GiftPlan("yearly", 4990, "USD"));
  EXPECT_EQ(encoded(GiftPlan("yearly", 4990, "USD")), R"({"period":"yearly","amount_minor":4990,"currency":"USD"})");
  testing::expectRequired<GiftPlan>(valid, {{{"period"}, 1}, {{"amount_minor"}, "4990"}, {{"currency"}, false}});
  const auto fraction = decodingFailure<GiftPlan>(testing::edited(valid, {"amount_minor"}, Document(4.5)));
  ASSERT_TRUE(fraction);
  EXPECT_EQ(fraction->kind(), platform::json::DecodingErrorKind::dataCorrupted);
  EXPECT_EQ(decodeWire<GiftPlan>(testing::edited(valid, {"amount_minor"}, Document(-5))).amountMinor(), -5);
}

TEST(GiftWireTests, CheckoutBodies) {
  EXPECT_EQ(GiftCheckoutRequest::path, "/v1/me/gifts/checkout");
  EXPECT_EQ(encoded(GiftCheckoutRequest("apple", "yearly")), R"({"provider":"apple","period":"yearly"})");
  const Document request = {{"provider", "apple"}, {"period", "yearly"}};
  EXPECT_EQ(decodeWire<GiftCheckoutRequest>(request), GiftCheckoutRequest("apple", "yearly"));
  testing::expectRequired<GiftCheckoutRequest>(request, {{{"provider"}, 1}, {{"period"}, 1}});

  const Document response = {{"product_id", "app.vesk.gift.yearly"}, {"account_ref", giftReference},
                             {"period", "yearly"},                   {"url", "https://vesk.example/g"},
                             {"session_id", "cs_1"}};
  EXPECT_EQ(decodeWire<GiftCheckoutResponse>(response),
            GiftCheckoutResponse("app.vesk.gift.yearly", giftReference, "yearly", "https://vesk.example/g", "cs_1"));
  testing::expectRequired<GiftCheckoutResponse>(response,
                                                {{{"product_id"}, 1}, {{"account_ref"}, 1}, {{"period"}, 1}});
  const Document bare = testing::edited(testing::edited(response, {"url"}, Document(nullptr)), {"session_id"},
                                        std::nullopt);
  const auto withoutWeb = decodeWire<GiftCheckoutResponse>(bare);
  EXPECT_EQ(withoutWeb.url(), std::nullopt);
  EXPECT_EQ(withoutWeb.sessionID(), std::nullopt);
  EXPECT_EQ(encoded(withoutWeb), std::string(R"({"product_id":"app.vesk.gift.yearly","account_ref":")") + giftReference +
                                     R"(","period":"yearly"})");
}

TEST(GiftWireTests, UsableCorrelation) {
  const auto uuid = *platform::UUID::parse(giftReference);
  const struct {
    const char* productID;
    const char* accountRef;
    std::optional<GiftCheckoutResponse::Correlation> correlation;
  } cases[] = {
      {"app.vesk.gift.yearly", giftReference, GiftCheckoutResponse::Correlation{"app.vesk.gift.yearly", uuid}},
      {"app.vesk.pro.yearly", giftReference, std::nullopt},
      {"app.vesk.gift.", giftReference, std::nullopt},
      {"app.vesk.gift.\u0301", giftReference, std::nullopt},
      {"App.Vesk.Gift.yearly", giftReference, std::nullopt},
      {"app.vesk.gift.yearly", "not-a-uuid", std::nullopt},
      {"app.vesk.gift.yearly", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const GiftCheckoutResponse response(c.productID, c.accountRef, "yearly", std::nullopt, std::nullopt);
    EXPECT_EQ(response.usableCorrelation(), c.correlation) << c.productID << " " << c.accountRef;
  }
}

TEST(GiftWireTests, ReportBodiesKeepTheExpiryAsText) {
  EXPECT_EQ(GiftPurchaseReportRequest::path("apple"), "/v1/me/gifts/apple");
  EXPECT_EQ(encoded(GiftPurchaseReportRequest("app.vesk.gift.yearly", "tok")),
            R"({"product_id":"app.vesk.gift.yearly","purchase_token":"tok"})");
  const Document request = {{"product_id", "p"}, {"purchase_token", "t"}};
  EXPECT_EQ(decodeWire<GiftPurchaseReportRequest>(request), GiftPurchaseReportRequest("p", "t"));
  testing::expectRequired<GiftPurchaseReportRequest>(request, {{{"product_id"}, 1}, {{"purchase_token"}, 1}});

  for (const char* expiry : {"2030-01-01T00:00:00Z", "next year", "", "2030-01-01T00:00:00.123456+03:00"}) {
    const Document response = {{"status", "minted"}, {"code", "ABCD"}, {"period", "yearly"}, {"expires_at", expiry}};
    EXPECT_EQ(decodeWire<GiftPurchaseReportResponse>(response),
              GiftPurchaseReportResponse("minted", "ABCD", "yearly", std::string(expiry)));
  }
  const Document minimal = {{"status", "pending"}, {"code", nullptr}};
  EXPECT_EQ(decodeWire<GiftPurchaseReportResponse>(minimal),
            GiftPurchaseReportResponse("pending", std::nullopt, std::nullopt, std::nullopt));
  testing::expectRequired<GiftPurchaseReportResponse>(minimal, {{{"status"}, 1}});
  EXPECT_TRUE(decodingFailure<GiftPurchaseReportResponse>({{"status", "minted"}, {"expires_at", 5}}));
  EXPECT_EQ(encoded(GiftPurchaseReportResponse("pending", std::nullopt, std::nullopt, std::nullopt)),
            R"({"status":"pending"})");
}

TEST(GiftWireTests, CheckoutStatusCarriesItsWord) {
  const Document valid = {{"status", "Whatever"}, {"code", "ABCD"}, {"period", "yearly"}};
  EXPECT_EQ(decodeWire<GiftCheckoutStatus>(valid), GiftCheckoutStatus("Whatever", "ABCD", "yearly"));
  testing::expectRequired<GiftCheckoutStatus>(valid, {{{"status"}, 1}});
  EXPECT_EQ(encoded(GiftCheckoutStatus("open", std::nullopt, std::nullopt)), R"({"status":"open"})");
}

TEST(GiftWireTests, FailuresInTableOrder) {
  using F = GiftReportFailure;
  EXPECT_EQ(listed(allCases<F>()), (std::vector<F>{F::authenticationRequired, F::providerNotRegistered, F::notYourPurchase,
                                           F::purchaseNotValid, F::rejected, F::verificationUnavailable,
                                           F::serverError, F::transportFailure}));
}

TEST(GiftWireTests, SessionIDsOfTheSixtyFourCharactersOnly) {
  const std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  ASSERT_EQ(allowed.size(), 64u);
  EXPECT_EQ(validatedGiftSessionID(allowed), allowed);
  for (const char c : allowed) EXPECT_EQ(validatedGiftSessionID(std::string(1, c)), std::string(1, c));
  for (const std::string& id : std::vector<std::string>{"", "/", ".", " ", "%", "\xC3\xA9", "cs_1/..", "cs.1",
                                                       "cs 1", "cs%2F", "cs_1\n", std::string("cs\0", 3), "\xEF\xBC\xA1"}) {
    EXPECT_EQ(validatedGiftSessionID(id), std::nullopt) << id;
  }
  int accepted = 0;
  for (int byte = 0; byte < 256; ++byte) accepted += validatedGiftSessionID(std::string(1, static_cast<char>(byte))) ? 1 : 0;
  EXPECT_EQ(accepted, 64);
}

}  // namespace
}  // namespace vesk
