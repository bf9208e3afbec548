#include "VeskKit/account/billing/PurchaseReportRequest.hpp"
#include "VeskKit/account/billing/PurchaseReportResponse.hpp"

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/GiftPurchaseReportRequest.hpp"
#include "VeskKit/account/billing/PurchaseReportFailure.hpp"
#include "VeskKit/account/billing/PurchaseSettlement.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/WireDocument.hpp"
#include "tests/support/Listed.hpp"

namespace vesk {
namespace {

using testing::listed;

using testing::decodeWire;
using testing::Document;

TEST(PurchaseReportWireTests, BodiesReadAndWrite) {
  EXPECT_EQ(PurchaseReportRequest::appleProvider, "apple");
  EXPECT_EQ(VeskJSON::encoder().encode(PurchaseReportRequest("tok/1")), R"({"purchase_token":"tok\/1"})");
  const Document request = {{"purchase_token", "tok"}};
  EXPECT_EQ(decodeWire<PurchaseReportRequest>(request), PurchaseReportRequest("tok"));
  testing::expectRequired<PurchaseReportRequest>(request, {{{"purchase_token"}, 1}});

  const Document response = {{"status", "ok"}, {"extra", true}};
  EXPECT_EQ(decodeWire<PurchaseReportResponse>(response), PurchaseReportResponse("ok"));
  testing::expectRequired<PurchaseReportResponse>(response, {{{"status"}, false}});
  EXPECT_EQ(VeskJSON::encoder().encode(PurchaseReportResponse("replay")), R"({"status":"replay"})");
}

TEST(PurchaseReportWireTests, ReplyWordsAreExact) {
  using O = PurchaseReportOutcome;
  const struct {
    const char* status;
    O outcome;
  } cases[] = {
      {"ok", O::applied},          {"replay", O::replayed},    {"processing", O::processing},
      {"ignored", O::ignored},     {"OK", O::unrecognised},    {"Replay", O::unrecognised},
      {" ok", O::unrecognised},    {"ok ", O::unrecognised},   {"", O::unrecognised},
      {"applied", O::unrecognised}, {"replayed", O::unrecognised},
  };
  for (const auto& c : cases) EXPECT_EQ(PurchaseReportResponse(c.status).outcome(), c.outcome) << c.status;
}

TEST(PurchaseReportWireTests, OutcomesAndSettlements) {
  using O = PurchaseReportOutcome;
  using D = TransactionDisposition;
  EXPECT_EQ(listed(allCases<O>()), (std::vector<O>{O::applied, O::replayed, O::processing, O::ignored, O::unrecognised}));
  const struct {
    O outcome;
    D disposition;
    bool entitlement;
  } cases[] = {
      {O::applied, D::finish, true},           {O::replayed, D::finish, true},
      {O::processing, D::keepPending, false},  {O::ignored, D::finish, false},
      {O::unrecognised, D::keepPending, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(disposition(c.outcome), c.disposition);
    EXPECT_EQ(entitlementExists(c.outcome), c.entitlement);
    EXPECT_EQ(PurchaseSettlement::answered(c.outcome).disposition(), c.disposition);
    EXPECT_EQ(PurchaseSettlement::answered(c.outcome).entitlementExists(), c.entitlement);
  }
  using F = PurchaseReportFailure;
  EXPECT_EQ(listed(allCases<F>()), (std::vector<F>{F::authenticationRequired, F::providerNotRegistered, F::rejected,
                                           F::verificationUnavailable, F::serverError, F::transportFailure,
                                           F::notWired}));
  for (const F failure : allCases<F>()) {
    EXPECT_EQ(PurchaseSettlement::unsettled(failure).disposition(), D::keepPending);
    EXPECT_FALSE(PurchaseSettlement::unsettled(failure).entitlementExists());
  }
}

TEST(PurchaseReportWireTests, TheProviderIsOneEncodedSegment) {
  const struct {
    const char* provider;
    const char* purchasePath;
  } cases[] = {
      {"apple", "/v1/me/purchases/apple"},
      {"a/b", "/v1/me/purchases/a%2Fb"},
      {"..", "/v1/me/purchases/%2E%2E"},
      {".", "/v1/me/purchases/%2E"},
      {"app.le", "/v1/me/purchases/app.le"},
      {"a?b#c", "/v1/me/purchases/a%3Fb%23c"},
      {"50%", "/v1/me/purchases/50%25"},
      {"\xC3\xA9", "/v1/me/purchases/%C3%A9"},
      {"", "/v1/me/purchases/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PurchaseReportRequest::path(c.provider), c.purchasePath) << c.provider;
    EXPECT_EQ(GiftPurchaseReportRequest::path(c.provider),
              "/v1/me/gifts/" + std::string(c.purchasePath).substr(std::string("/v1/me/purchases/").size()))
        << c.provider;
  }
}

// The path is the encoded path of the URL the report call builds on the
// client's origin and signs, so it is encoded exactly once.
TEST(PurchaseReportWireTests, ThePathIsTheEncodedPathOfTheURLSent) {
  const ControlPlaneClient client(ControlPlaneOrigin::production(), ControlPlanePins({"pin"}), nullptr, nullptr,
                                  ServerClock::shared());
  for (const char* provider : {"apple", "a/b", "..", ".", "app.le", "a?b#c", "50%", "\xC3\xA9", "x y"}) {
    const platform::URL purchase = client.endpointURL("/v1/me/purchases").appendingPathComponent(provider);
    EXPECT_EQ(purchase.percentEncodedPath(), PurchaseReportRequest::path(provider)) << provider;
    const platform::URL gift = client.endpointURL("/v1/me/gifts").appendingPathComponent(provider);
    EXPECT_EQ(gift.percentEncodedPath(), GiftPurchaseReportRequest::path(provider)) << provider;
    const auto parsed = platform::URL::parse("https://" + client.origin().host() + PurchaseReportRequest::path(provider));
    ASSERT_TRUE(parsed) << provider;
    EXPECT_EQ(parsed->percentEncodedPath(), PurchaseReportRequest::path(provider)) << provider;
  }
}

}  // namespace
}  // namespace vesk
