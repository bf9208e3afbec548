#include "VeskKit/account/billing/CheckoutRequest.hpp"
#include "VeskKit/account/billing/CheckoutResponse.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using platform::json::DecodingErrorKind;

constexpr const char* reference = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(CheckoutWireTests, RequestWritesTermsOnlyWhenPresent) {
  EXPECT_EQ(CheckoutRequest::path, "/v1/me/checkout");
  EXPECT_EQ(CheckoutRequest::appleProvider, "apple");
  EXPECT_EQ(VeskJSON::encoder().encode(CheckoutRequest("pro_yearly", "apple", std::nullopt)),
            R"({"product_sku":"pro_yearly","provider":"apple"})");
  EXPECT_EQ(VeskJSON::encoder().encode(CheckoutRequest("pro/yearly", "apple", "2024-05")),
            R"({"product_sku":"pro\/yearly","provider":"apple","terms_version":"2024-05"})");
}

TEST(CheckoutWireTests, RequestReads) {
  const Document valid = {{"product_sku", "pro_yearly"}, {"provider", "apple"}, {"terms_version", "7"}};
  EXPECT_EQ(decodeWire<CheckoutRequest>(valid), CheckoutRequest("pro_yearly", "apple", "7"));
  testing::expectRequired<CheckoutRequest>(valid, {{{"product_sku"}, 5}, {{"provider"}, true}});
  for (const std::optional<Document>& absent : {std::optional<Document>(), std::optional<Document>(nullptr)}) {
    EXPECT_EQ(decodeWire<CheckoutRequest>(testing::edited(valid, {"terms_version"}, absent)).termsVersion(),
              std::nullopt);
  }
  const auto wrong = decodingFailure<CheckoutRequest>(testing::edited(valid, {"terms_version"}, Document(7)));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->kind(), DecodingErrorKind::typeMismatch);
}

TEST(CheckoutWireTests, ResponseReadsAndWritesItsOptionalsOnlyWhenPresent) {
  const Document valid = {{"kind", "in_app_token"},
                          {"redirect_url", "https://vesk.example/pay"},
                          {"in_app_token", "app.vesk.pro.yearly"},
                          {"account_ref", reference},
                          {"extra", 1}};
  const auto response = decodeWire<CheckoutResponse>(valid);
  EXPECT_EQ(response, CheckoutResponse("in_app_token", "https://vesk.example/pay", "app.vesk.pro.yearly", reference));
  testing::expectRequired<CheckoutResponse>(valid, {{{"kind"}, 1}});
  for (const char* key : {"redirect_url", "in_app_token", "account_ref"}) {
    for (const std::optional<Document>& absent : {std::optional<Document>(), std::optional<Document>(nullptr)}) {
      const auto without = decodeWire<CheckoutResponse>(testing::edited(valid, {key}, absent));
      EXPECT_FALSE(Document::parse(VeskJSON::encoder().encode(without)).contains(key)) << key;
    }
    EXPECT_TRUE(decodingFailure<CheckoutResponse>(testing::edited(valid, {key}, Document(3)))) << key;
  }
  EXPECT_EQ(VeskJSON::encoder().encode(CheckoutResponse("web", std::nullopt, std::nullopt, std::nullopt)),
            R"({"kind":"web"})");
}

TEST(CheckoutWireTests, UsableCorrelation) {
  const auto uuid = *platform::UUID::parse(reference);
  const struct {
    const char* name;
    CheckoutResponse response;
    std::optional<CheckoutResponse::Correlation> correlation;
  } cases[] = {
      {"usable", CheckoutResponse("in_app_token", std::nullopt, "app.vesk.pro", reference),
       CheckoutResponse::Correlation{"app.vesk.pro", uuid}},
      {"lower-case reference", CheckoutResponse("in_app_token", std::nullopt, "app.vesk.pro",
                                                "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"),
       CheckoutResponse::Correlation{"app.vesk.pro", uuid}},
      {"kind in other case", CheckoutResponse("In_App_Token", std::nullopt, "app.vesk.pro", reference), std::nullopt},
      {"other kind", CheckoutResponse("redirect", "https://vesk.example", "app.vesk.pro", reference), std::nullopt},
      {"empty token", CheckoutResponse("in_app_token", std::nullopt, "", reference), std::nullopt},
      {"no token", CheckoutResponse("in_app_token", std::nullopt, std::nullopt, reference), std::nullopt},
      {"bad reference", CheckoutResponse("in_app_token", std::nullopt, "app.vesk.pro", "not-a-uuid"), std::nullopt},
      {"braced reference",
       CheckoutResponse("in_app_token", std::nullopt, "app.vesk.pro", std::string("{") + reference + "}"),
       std::nullopt},
      {"no reference", CheckoutResponse("in_app_token", std::nullopt, "app.vesk.pro", std::nullopt), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.response.usableCorrelation(), c.correlation) << c.name;
}

}  // namespace
}  // namespace vesk
