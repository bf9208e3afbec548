#include "VeskKit/account/billing/BillingCalls.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VeskKit/account/billing/GiftPurchaseReportRequest.hpp"
#include "VeskKit/account/billing/PurchaseReportRequest.hpp"
#include "VeskKit/control_plane/session/SignedInCall.hpp"
#include "platform/core/Cancellation.hpp"
#include "tests/VeskKit/account/billing/BillingCallsFixture.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using testing::controlPlaneErrorOf;
using Answer = testing::StandInControlPlane::Answer;
using JSON = testing::StandInControlPlane::JSON;
using GiftResult = Expected<GiftReportOutcome, GiftReportFailure>;
using PurchaseResult = Expected<PurchaseReportOutcome, PurchaseReportFailure>;

constexpr const char* giftReportPath = "/v1/me/gifts/apple";
constexpr const char* purchaseReportPath = "/v1/me/purchases/apple";
constexpr const char* credentialHeaders[] = {"Authorization", "X-Vesk-Signature", "X-Vesk-Nonce",
                                             "X-Vesk-Timestamp"};

class BillingCallsTests : public testing::BillingCallsFixture {
 protected:
  // Every call that throws, run against `c` with fresh credentials.
  struct Call {
    const char* name;
    const char* method;
    const char* path;
    std::function<void(const ControlPlaneClient&)> run;
  };
  std::vector<Call> throwingCalls() {
    return {
        {"publicBillingPlans", "GET", "/v1/billing/plans",
         [](const ControlPlaneClient& c) { (void)publicBillingPlans(c, "ios/1.4.0"); }},
        {"billingPlans", "GET", "/v1/billing/plans",
         [this](const ControlPlaneClient& c) { (void)billingPlans(c, key, nonce(), now()); }},
        {"publicGiftPlans", "GET", "/v1/gifts/plans",
         [](const ControlPlaneClient& c) { (void)publicGiftPlans(c, "store", "ios/1.4.0"); }},
        {"giftCheckout", "POST", "/v1/me/gifts/checkout",
         [this](const ControlPlaneClient& c) { (void)giftCheckout(c, "yearly", "apple", bearer, key, nonce(), now()); }},
        {"giftCheckoutStatus", "GET", "/v1/me/gifts/checkout/gs_1",
         [this](const ControlPlaneClient& c) { (void)giftCheckoutStatus(c, "gs_1", bearer, key, nonce(), now()); }},
        {"purchaseCorrelation", "POST", "/v1/me/checkout",
         [this](const ControlPlaneClient& c) {
           (void)purchaseCorrelation(c, "app.vesk.pro.yearly", "apple", bearer, key, nonce(), now());
         }},
    };
  }

  GiftResult reportGift(const ControlPlaneClient& c, const std::string& provider = "apple",
                        const std::string& token = "gift-token") {
    return reportGiftPurchase(c, provider, "app.vesk.gift.yearly", token, bearer, key, nonce(), now());
  }
  GiftResult reportGift(const std::string& provider = "apple", const std::string& token = "gift-token") {
    return reportGift(client(), provider, token);
  }
  PurchaseResult report(const ControlPlaneClient& c, const std::string& provider = "apple",
                        const std::string& token = "purchase-token") {
    return reportPurchase(c, provider, token, bearer, key, nonce(), now());
  }
  PurchaseResult report(const std::string& provider = "apple", const std::string& token = "purchase-token") {
    return report(client(), provider, token);
  }
};

BillingPlan plan(const std::string& sku, const std::string& period, std::int64_t amount, std::int64_t devices) {
  return BillingPlan(sku, period, amount, "EUR", devices);
}

TEST_F(BillingCallsTests, ThePublicPlanListsSendOnlyTheClientTagAndTeachTheClientNothing) {
  const ControlPlaneClient withStores = rig.clientOver(rig.transport, true);
  billing.setGiftPlans("store", JSON::array({{{"period", "yearly"}, {"amount_minor", 4990}, {"currency", "USD"}},
                                              {{"period", "monthly"}, {"amount_minor", 590}, {"currency", "USD"}}}));

  EXPECT_EQ(publicBillingPlans(withStores, "ios/9.9.9"),
            (std::vector<BillingPlan>{plan("app.vesk.pro.monthly", "monthly", 499, 5),
                                      plan("app.vesk.pro.yearly", "yearly", 3999, 10)}));
  EXPECT_EQ(publicGiftPlans(withStores, "store", "ios/9.9.9"),
            (std::vector<BillingPlan>{BillingPlan("yearly", "yearly", 4990, "USD", 0),
                                      BillingPlan("monthly", "monthly", 590, "USD", 0)}));

  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/billing/plans");
  EXPECT_EQ(requests[1].target, "/v1/gifts/plans?rail=store");
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("X-Vesk-Client"), "ios/9.9.9") << request.target;
    EXPECT_EQ(request.header("Content-Type"), std::nullopt) << request.target;
    for (const char* absent : credentialHeaders) EXPECT_EQ(request.header(absent), std::nullopt) << absent;
  }
  EXPECT_FALSE(rig.nonces->hasUsableNonce(Date::now()));
  EXPECT_EQ(rig.clock.offset(), std::nullopt);

  billing.setGiftPlans("store", JSON::array());
  EXPECT_TRUE(publicGiftPlans(client(), "store", "ios/9.9.9").empty());

  const std::size_t sent = plane.requests().size();
  for (const char* tag : {"ios/1\r\nAuthorization: Bearer x", "ios/1\nX: y", "ios/1\r"}) {
    EXPECT_THROW((void)publicBillingPlans(client(), tag), HTTPTransportError) << tag;
    EXPECT_THROW((void)publicGiftPlans(client(), "store", tag), HTTPTransportError) << tag;
  }
  EXPECT_EQ(plane.requests().size(), sent) << "a tag that would split the header is never sent";
}

TEST_F(BillingCallsTests, ARailIsTheQuerysOneValueWhateverItHolds) {
  const struct {
    const char* rail;
    const char* query;
  } cases[] = {
      {"store", "rail=store"},
      {"store&x=1", "rail=store%26x%3D1"},
      {"a#b c", "rail=a%23b%20c"},
      {"web/+;", "rail=web/+;"},
      {"", "rail="},
  };
  for (const auto& c : cases) {
    billing.setGiftPlans(c.rail, JSON::array({{{"period", c.rail}, {"amount_minor", 1}, {"currency", "EUR"}}}));
    const std::vector<BillingPlan> plans = publicGiftPlans(client(), c.rail, "ios/1.4.0");
    ASSERT_EQ(plans.size(), 1u) << c.rail;
    EXPECT_EQ(plans[0].sku(), c.rail) << "the stand-in read one rail, this one";
    EXPECT_EQ(plane.requests().back().target, std::string("/v1/gifts/plans?") + c.query);
  }
}

TEST_F(BillingCallsTests, SignedPlansCarryTheTagAndSignatureButNoBearer) {
  EXPECT_EQ(billingPlans(client(), key, nonce(), now()).size(), 2u);
  const auto request = plane.requests().back();
  EXPECT_EQ(request.target, "/v1/billing/plans");
  EXPECT_EQ(request.header("Authorization"), std::nullopt);
  EXPECT_EQ(request.header("X-Vesk-Client"), ControlPlaneClient::bundleClientTag());
  EXPECT_TRUE(request.header("X-Vesk-Signature"));
  EXPECT_TRUE(request.header("X-Vesk-Nonce"));
  EXPECT_EQ(request.header("X-Vesk-Timestamp"), std::to_string(now()));
  EXPECT_EQ(request.header("Content-Type"), std::nullopt);
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "the signature verified and used the nonce";

  const testing::SoftwareDeviceKey stranger;
  EXPECT_EQ(controlPlaneErrorOf([&] { (void)billingPlans(client(), stranger, nonce(), now()); }),
            ControlPlaneError::unexpectedStatus(401))
      << "a signature the stand-in refuses is a status like any other";
}

TEST_F(BillingCallsTests, SignedCallsSendTheirBodiesByteForByteWithTheBearer) {
  const CheckoutResponse correlation =
      purchaseCorrelation(client(), "app.vesk.pro.yearly", "apple", bearer, key, nonce(), now());
  EXPECT_EQ(correlation.usableCorrelation()->storeProductID, "app.vesk.pro.yearly");
  const GiftCheckoutResponse checkout = giftCheckout(client(), "yearly", "apple", bearer, key, nonce(), now());
  EXPECT_EQ(checkout.productID(), "app.vesk.gift.yearly");
  EXPECT_EQ(checkout.sessionID(), "gs_1");
  EXPECT_EQ(reportGift().value(), GiftReportOutcome::pending());
  EXPECT_EQ(report().value(), PurchaseReportOutcome::applied);

  const struct {
    const char* target;
    const char* body;
  } sent[] = {
      {"/v1/me/checkout", R"({"product_sku":"app.vesk.pro.yearly","provider":"apple"})"},
      {"/v1/me/gifts/checkout", R"({"provider":"apple","period":"yearly"})"},
      {"/v1/me/gifts/apple", R"({"product_id":"app.vesk.gift.yearly","purchase_token":"gift-token"})"},
      {"/v1/me/purchases/apple", R"({"purchase_token":"purchase-token"})"},
  };
  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, sent[i].target);
    EXPECT_EQ(requests[i].body, sent[i].body);
    EXPECT_EQ(requests[i].header("Content-Type"), "application/json") << sent[i].target;
    EXPECT_EQ(requests[i].header("Authorization"), "Bearer " + bearer) << sent[i].target;
    EXPECT_EQ(requests[i].header("X-Vesk-Client"), ControlPlaneClient::bundleClientTag()) << sent[i].target;
  }
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every signature verified";
}

TEST_F(BillingCallsTests, AGiftSessionIdIsValidatedBeforeAnythingIsSent) {
  const GiftCheckoutResponse checkout = giftCheckout(client(), "yearly", "apple", bearer, key, nonce(), now());
  ASSERT_TRUE(checkout.sessionID());
  EXPECT_EQ(giftCheckoutStatus(client(), *checkout.sessionID(), bearer, key, nonce(), now()),
            (GiftCheckoutStatus{"pending", std::nullopt, std::nullopt}));
  billing.setCheckoutStatus("Ab_9-z", {{"status", "paid"}, {"code", "GIFT-1"}, {"period", "yearly"}});
  EXPECT_EQ(giftCheckoutStatus(client(), "Ab_9-z", bearer, key, nonce(), now()),
            (GiftCheckoutStatus{"paid", "GIFT-1", "yearly"}));
  EXPECT_EQ(plane.requests().back().target, "/v1/me/gifts/checkout/Ab_9-z");
  EXPECT_EQ(plane.requests().back().header("Authorization"), "Bearer " + bearer);
  EXPECT_EQ(plane.requests().back().header("Content-Type"), std::nullopt);

  const std::size_t sent = plane.requests().size();
  for (const char* refused : {"", "a/b", "a b", "..", ".", "gs_1?x", "caf\xc3\xa9", "%41"}) {
    EXPECT_EQ(controlPlaneErrorOf([&] { (void)giftCheckoutStatus(client(), refused, bearer, key, nonce(), now()); }),
              ControlPlaneError::unexpectedStatus(404))
        << refused;
  }
  EXPECT_EQ(plane.requests().size(), sent);
}

TEST_F(BillingCallsTests, EveryStatusOutside2xxThrowsUnexpectedStatusWithTheBodyUnread) {
  billing.setCheckoutStatus("gs_1", {{"status", "pending"}});
  for (const Call& call : throwingCalls()) {
    EXPECT_NO_THROW(call.run(client())) << call.name;
    for (const int status : {302, 400, 401, 403, 404, 409, 429, 500, 503}) {
      plane.script(call.method, call.path, Answer::error(status, "some_word"));
      EXPECT_EQ(controlPlaneErrorOf([&] { call.run(client()); }), ControlPlaneError::unexpectedStatus(status))
          << call.name << " " << status;
    }
  }
}

TEST_F(BillingCallsTests, AnUndecodable2xxThrowsTheDecodingError) {
  const Answer undecodable[] = {Answer{204, "", {}, false}, Answer{200, "not json", {}, false},
                                Answer::json(200, JSON::object()), Answer::json(201, JSON::array({{{"sku", 1}}}))};
  for (const Call& call : throwingCalls()) {
    for (const Answer& answer : undecodable) {
      plane.script(call.method, call.path, answer);
      EXPECT_THROW(call.run(client()), platform::json::DecodingError)
          << call.name << " " << answer.status << " " << answer.body;
    }
  }
}

TEST_F(BillingCallsTests, WhatThePipelineOrTransportThrowsIsThrownOnAndNoURLIsMissingURL) {
  for (const Call& call : throwingCalls()) {
    EXPECT_THROW(call.run(clientOfAClosedPort()), HTTPTransportError) << call.name;
    try {
      call.run(clientFailingWith(HTTPTransportError::Kind::offline, call.path));
      ADD_FAILURE() << call.name << " returned";
    } catch (const HTTPTransportError& error) {
      EXPECT_EQ(error.kind(), HTTPTransportError::Kind::offline) << call.name;
    }
    try {
      call.run(clientWithoutHost());
      ADD_FAILURE() << call.name << " returned";
    } catch (const ControlPlaneOrigin::ValidationError& error) {
      EXPECT_EQ(error, ControlPlaneOrigin::ValidationError::missingURL()) << call.name;
    }
  }
  EXPECT_TRUE(plane.requests().empty());

  plane.script("POST", "/v1/me/checkout", Answer::error(401, testing::StandInControlPlane::skewExceeded),
               testing::StandInControlPlane::always);
  const auto skew = controlPlaneErrorOf(
      [&] { (void)purchaseCorrelation(client(), "app.vesk.pro.yearly", "apple", bearer, key, nonce(), now()); });
  ASSERT_TRUE(skew);
  EXPECT_EQ(skew->kind(), ControlPlaneError::Kind::clockSkew);
}

TEST_F(BillingCallsTests, TheGiftReportMapsEachAnswerAsItsTableSays) {
  using F = GiftReportFailure;
  const GiftResult serverError = Unexpected{F::serverError};
  const struct {
    const char* name;
    Answer answer;
    GiftResult result;
  } cases[] = {
      {"minted",
       Answer::json(200, {{"status", "minted"}, {"code", "G-1"}, {"period", "yearly"}, {"expires_at", "2028-01-01"}}),
       GiftReportOutcome::minted(GiftCode("G-1", "yearly", "2028-01-01"))},
      {"existing with a code", Answer::json(200, {{"status", "existing"}, {"code", "G-1"}}),
       GiftReportOutcome::minted(GiftCode("G-1", std::nullopt, std::nullopt))},
      {"Minted", Answer::json(200, {{"status", "Minted"}, {"code", "G-1"}}), serverError},
      {"minted with a blank", Answer::json(200, {{"status", "minted "}, {"code", "G-1"}}), serverError},
      {"minted with an empty code", Answer::json(200, {{"status", "minted"}, {"code", ""}}), serverError},
      {"minted without a code", Answer::json(200, {{"status", "minted"}}), serverError},
      {"minted with a null code", Answer::json(200, {{"status", "minted"}, {"code", nullptr}}), serverError},
      {"pending on 200", Answer::json(200, {{"status", "pending"}, {"code", "G-1"}}), serverError},
      {"200 undecodable", Answer{200, "not json", {}, false}, serverError},
      {"200 without a status", Answer::json(200, {{"code", "G-1"}}), serverError},
      {"202 minted body", Answer::json(202, {{"status", "minted"}, {"code", "G-1"}}), GiftReportOutcome::pending()},
      {"202 any body", Answer{202, "not json", {}, false}, GiftReportOutcome::pending()},
      {"202 no body", Answer{202, "", {}, false}, GiftReportOutcome::pending()},
      {"201", Answer::json(201, {{"status", "minted"}, {"code", "G-1"}}), serverError},
      {"204", Answer{204, "", {}, false}, serverError},
      {"302", Answer::json(302, {{"status", "minted"}, {"code", "G-1"}}), serverError},
      {"400", Answer::error(400, "bad"), Unexpected{F::rejected}},
      {"401", Answer::error(401, "invalid_token"), Unexpected{F::authenticationRequired}},
      {"403", Answer::error(403, "forbidden"), Unexpected{F::notYourPurchase}},
      {"404", Answer::error(404, "not_found"), Unexpected{F::providerNotRegistered}},
      {"409", Answer::error(409, "conflict"), Unexpected{F::purchaseNotValid}},
      {"410", Answer::error(410, "gone"), serverError},
      {"429", Answer::error(429, "slow_down"), serverError},
      {"500", Answer::error(500, "oops"), serverError},
      {"503", Answer::error(503, "later"), Unexpected{F::verificationUnavailable}},
  };
  for (const auto& c : cases) {
    plane.script("POST", giftReportPath, c.answer);
    EXPECT_EQ(reportGift(), c.result) << c.name;
  }
  EXPECT_EQ(billing.giftReports("gift-token"), 0) << "every answer was the script's";
}

TEST_F(BillingCallsTests, ThePurchaseReportMapsEachAnswerAsItsTableSays) {
  using F = PurchaseReportFailure;
  using O = PurchaseReportOutcome;
  const PurchaseResult serverError = Unexpected{F::serverError};
  const struct {
    const char* name;
    Answer answer;
    PurchaseResult result;
  } cases[] = {
      {"200 ok", Answer::json(200, {{"status", "ok"}}), O::applied},
      {"201 ok", Answer::json(201, {{"status", "ok"}}), O::applied},
      {"200 replay", Answer::json(200, {{"status", "replay"}}), O::replayed},
      {"202 processing", Answer::json(202, {{"status", "processing"}}), O::processing},
      {"200 ignored", Answer::json(200, {{"status", "ignored"}}), O::ignored},
      {"200 OK", Answer::json(200, {{"status", "OK"}}), O::unrecognised},
      {"200 another word", Answer::json(200, {{"status", "queued"}}), O::unrecognised},
      {"200 empty object", Answer::json(200, JSON::object()), serverError},
      {"200 undecodable", Answer{200, "not json", {}, false}, serverError},
      {"204", Answer{204, "", {}, false}, serverError},
      {"302", Answer::json(302, {{"status", "ok"}}), serverError},
      {"400", Answer::error(400, "bad"), Unexpected{F::rejected}},
      {"401", Answer::error(401, "invalid_token"), Unexpected{F::authenticationRequired}},
      {"403", Answer::error(403, "forbidden"), serverError},
      {"404", Answer::error(404, "not_found"), Unexpected{F::providerNotRegistered}},
      {"409", Answer::error(409, "conflict"), serverError},
      {"429", Answer::error(429, "slow_down"), serverError},
      {"500", Answer::error(500, "oops"), serverError},
      {"503", Answer::error(503, "later"), Unexpected{F::verificationUnavailable}},
  };
  for (const auto& c : cases) {
    plane.script("POST", purchaseReportPath, c.answer);
    EXPECT_EQ(report(), c.result) << c.name;
  }
  EXPECT_EQ(billing.purchaseReports("purchase-token"), 0) << "every answer was the script's";
}

TEST_F(BillingCallsTests, EveryFailureToSendOrBeAnsweredIsATransportFailureOfTheReports) {
  const auto failingClients = [this](const char* path) {
    return std::vector<std::pair<std::string, ControlPlaneClient>>{
        {"closed port", clientOfAClosedPort()},
        {"offline", clientFailingWith(HTTPTransportError::Kind::offline, path)},
        {"no URL", clientWithoutHost()},
    };
  };
  for (const auto& [name, c] : failingClients(giftReportPath)) {
    EXPECT_EQ(reportGift(c), GiftResult(Unexpected{GiftReportFailure::transportFailure})) << name;
  }
  for (const auto& [name, c] : failingClients(purchaseReportPath)) {
    EXPECT_EQ(report(c), PurchaseResult(Unexpected{PurchaseReportFailure::transportFailure})) << name;
  }
  EXPECT_TRUE(plane.requests().empty());

  const int always = testing::StandInControlPlane::always;
  plane.script("POST", giftReportPath, Answer::error(401, testing::StandInControlPlane::skewExceeded), always);
  plane.script("POST", purchaseReportPath, Answer::error(401, testing::StandInControlPlane::skewExceeded), always);
  EXPECT_EQ(reportGift(), GiftResult(Unexpected{GiftReportFailure::transportFailure})) << "clock skew";
  EXPECT_EQ(report(), PurchaseResult(Unexpected{PurchaseReportFailure::transportFailure})) << "clock skew";
}

TEST_F(BillingCallsTests, ACancellationIsNoFailureOfTheReportsAndPropagates) {
  auto cancelled = std::make_shared<testing::ScriptedTransport>();
  for (const char* path : {giftReportPath, purchaseReportPath}) {
    cancelled->on(path, [](const platform::HTTPRequest&) -> platform::HTTPResponse {
      throw platform::CancellationError();
    });
  }
  EXPECT_THROW((void)reportGift(clientOver(cancelled)), platform::CancellationError);
  EXPECT_THROW((void)report(clientOver(cancelled)), platform::CancellationError);
}

TEST_F(BillingCallsTests, AReportWhoseBodyCannotBeWrittenIsRejectedAndNeverSent) {
  EXPECT_EQ(report("apple", "tok\xff"), PurchaseResult(Unexpected{PurchaseReportFailure::rejected}));
  EXPECT_EQ(reportGiftPurchase(client(), "apple", "app.vesk.gift.\xfe", "tok", bearer, key, nonce(), now()),
            GiftResult(Unexpected{GiftReportFailure::rejected}));
  EXPECT_EQ(reportGift("apple", "tok\xff"), GiftResult(Unexpected{GiftReportFailure::rejected}));
  EXPECT_TRUE(plane.requests().empty());
}

// The provider word is one path segment whatever it holds: it reaches the
// stand-in as exactly that word, escaped once, on the path the word's own
// path gives, and the signature covers the path as sent.
TEST_F(BillingCallsTests, AProviderWordIsOneSegmentEscapedOnceAndSignedAsSent) {
  for (const std::string word : {"apple", "../checkout", "apple?x=1", "a/b", "%2F", ".", "..", "a#b", "caf\xc3\xa9"}) {
    billing.registerProvider(word);
    const std::string token = "token-" + word;

    EXPECT_EQ(report(word, token), PurchaseResult(PurchaseReportOutcome::applied)) << word;
    EXPECT_EQ(plane.requests().back().target, PurchaseReportRequest::path(word)) << word;
    EXPECT_EQ(billing.reportedProviders().back(), word);
    EXPECT_EQ(billing.applications(token), 1) << word;

    billing.mintGift(token, "G-" + word);
    const GiftResult gift = reportGift(word, token);
    ASSERT_TRUE(gift) << word;
    EXPECT_EQ(gift->code()->code(), "G-" + word);
    EXPECT_EQ(plane.requests().back().target, GiftPurchaseReportRequest::path(word)) << word;
    EXPECT_EQ(billing.reportedProviders().back(), word);
  }
  EXPECT_EQ(plane.requests().front().target, "/v1/me/purchases/apple") << "a plain word travels unchanged";
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every signature verified";

  EXPECT_EQ(report("google"), PurchaseResult(Unexpected{PurchaseReportFailure::providerNotRegistered}));
  EXPECT_EQ(reportGift("google"), GiftResult(Unexpected{GiftReportFailure::providerNotRegistered}));
}

TEST_F(BillingCallsTests, AnEmptyProviderNamesNoEndpointAndNothingIsSent) {
  EXPECT_EQ(report(""), PurchaseResult(Unexpected{PurchaseReportFailure::providerNotRegistered}));
  EXPECT_EQ(reportGift(""), GiftResult(Unexpected{GiftReportFailure::providerNotRegistered}));
  EXPECT_TRUE(plane.requests().empty());
}

// Through the wrapper the app uses: a throwing call's 401 refreshes the
// session once and runs again; a report's 401 is its own value.
class SignedInBillingCallsTests : public testing::BillingCallsFixture {
 protected:
  int refreshes() const { return rig.store->saves.load(); }
  std::size_t sendsTo(const std::string& path) const {
    std::size_t sends = 0;
    for (const auto& request : plane.requests()) sends += request.path == path;
    return sends;
  }
};

TEST_F(SignedInBillingCallsTests, ACorrelationAnswered401RefreshesOnceAndSucceeds) {
  rig.signInDevice("device-1");
  plane.script("POST", "/v1/me/checkout", Answer::error(401, "invalid_token"));
  const SignedInCall::Call<CheckoutResponse> call = [](const ControlPlaneClient& c,
                                                       const ControlPlaneCredentials& credentials) {
    return purchaseCorrelation(c, "app.vesk.pro.yearly", "apple", *credentials.bearer, credentials.key,
                               credentials.nonce, credentials.unixSeconds);
  };
  const auto outcome =
      rig.runner.run(SignedInCall::perform<CheckoutResponse>(rig.wrapper, rig.client, rig.keys->key, call));
  ASSERT_EQ(outcome.kind(), AuthenticatedOutcome<CheckoutResponse>::Kind::success) << outcome.description();
  EXPECT_EQ(outcome.value()->inAppToken(), "app.vesk.pro.yearly");
  EXPECT_EQ(refreshes(), 1);
  EXPECT_EQ(sendsTo("/v1/me/checkout"), 2u);
}

TEST_F(SignedInBillingCallsTests, AReportAnswered401IsAuthenticationRequiredAfterOneSendWithoutARefresh) {
  rig.signInDevice("device-1");
  plane.script("POST", purchaseReportPath, Answer::error(401, "invalid_token"));
  const SignedInCall::Call<PurchaseResult> call = [](const ControlPlaneClient& c,
                                                     const ControlPlaneCredentials& credentials) {
    return reportPurchase(c, "apple", "purchase-token", *credentials.bearer, credentials.key, credentials.nonce,
                          credentials.unixSeconds);
  };
  const auto outcome =
      rig.runner.run(SignedInCall::perform<PurchaseResult>(rig.wrapper, rig.client, rig.keys->key, call));
  ASSERT_EQ(outcome.kind(), AuthenticatedOutcome<PurchaseResult>::Kind::success);
  EXPECT_EQ(*outcome.value(), PurchaseResult(Unexpected{PurchaseReportFailure::authenticationRequired}));
  EXPECT_EQ(refreshes(), 0);
  EXPECT_EQ(sendsTo(purchaseReportPath), 1u);
  EXPECT_EQ(billing.purchaseReports("purchase-token"), 0);
}

}  // namespace
}  // namespace vesk
