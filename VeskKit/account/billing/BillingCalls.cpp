#include "VeskKit/account/billing/BillingCalls.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "VeskKit/account/billing/CheckoutRequest.hpp"
#include "VeskKit/account/billing/GiftCheckoutRequest.hpp"
#include "VeskKit/account/billing/GiftPlan.hpp"
#include "VeskKit/account/billing/GiftPurchaseReportRequest.hpp"
#include "VeskKit/account/billing/GiftPurchaseReportResponse.hpp"
#include "VeskKit/account/billing/GiftSessionID.hpp"
#include "VeskKit/account/billing/PurchaseReportRequest.hpp"
#include "VeskKit/account/billing/PurchaseReportResponse.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "platform/core/URLComponents.hpp"

namespace vesk {

namespace {

constexpr std::string_view billingPlansPath = "/v1/billing/plans";
// The provider word is joined to these as one segment of its own.
constexpr std::string_view giftReportsPath = "/v1/me/gifts";
constexpr std::string_view purchaseReportsPath = "/v1/me/purchases";

// Whether the kit's encoder writes `body`; what it throws is no failure of
// the network, so a report tells it apart before anything is sent.
template <class Body>
bool encodable(const Body& body) {
  return ControlPlaneCall::attempt([&] { return ControlPlaneCall::encode(body); }).hasValue();
}

GiftReportFailure giftFailure(int status) {
  switch (status) {
    case 400:
      return GiftReportFailure::rejected;
    case 401:
      return GiftReportFailure::authenticationRequired;
    case 403:
      return GiftReportFailure::notYourPurchase;
    case 404:
      return GiftReportFailure::providerNotRegistered;
    case 409:
      return GiftReportFailure::purchaseNotValid;
    case 503:
      return GiftReportFailure::verificationUnavailable;
    default:
      return GiftReportFailure::serverError;
  }
}

PurchaseReportFailure purchaseFailure(int status) {
  switch (status) {
    case 400:
      return PurchaseReportFailure::rejected;
    case 401:
      return PurchaseReportFailure::authenticationRequired;
    case 404:
      return PurchaseReportFailure::providerNotRegistered;
    case 503:
      return PurchaseReportFailure::verificationUnavailable;
    default:
      return PurchaseReportFailure::serverError;
  }
}

// For both reports: any failure thrown is a transport failure; a refused
// answer is its status's failure; a body that does not decode is the
// control plane's fault.
constexpr ControlPlaneCall::FailureMapping<GiftReportFailure> giftReportFailures{
    .thrown = [](const std::exception_ptr&) { return GiftReportFailure::transportFailure; },
    .refused = [](const platform::HTTPResponse& response) { return giftFailure(response.statusCode); },
    .undecodable = [](const platform::HTTPResponse&) { return GiftReportFailure::serverError; },
};

constexpr ControlPlaneCall::FailureMapping<PurchaseReportFailure> purchaseReportFailures{
    .thrown = [](const std::exception_ptr&) { return PurchaseReportFailure::transportFailure; },
    .refused = [](const platform::HTTPResponse& response) { return purchaseFailure(response.statusCode); },
    .undecodable = [](const platform::HTTPResponse&) { return PurchaseReportFailure::serverError; },
};

// A 202 is pending with its body unread; only a 200 carries the code, so
// every other status, another 2xx included, is refused.
Expected<GiftReportOutcome, GiftReportFailure> giftOutcome(const platform::HTTPResponse& answer) {
  if (answer.statusCode == 202) return GiftReportOutcome::pending();
  if (answer.statusCode != 200) return Unexpected{giftReportFailures.refused(answer)};
  const Expected<GiftPurchaseReportResponse, GiftReportFailure> body =
      ControlPlaneCall::readBody<GiftPurchaseReportResponse>(giftReportFailures, answer);
  if (!body) return Unexpected{body.error()};
  const bool minted = body->status() == "minted" || body->status() == "existing";
  if (!minted || !body->code() || body->code()->empty()) return Unexpected{GiftReportFailure::serverError};
  return GiftReportOutcome::minted(GiftCode(*body->code(), body->period(), body->expiresAt()));
}

}  // namespace

std::vector<BillingPlan> publicBillingPlans(const ControlPlaneClient& client, std::string_view clientTag) {
  const platform::HTTPResponse answer = ControlPlaneCall::publicGet(client, billingPlansPath, clientTag);
  return ControlPlaneCall::decodeSuccess<std::vector<BillingPlan>>(answer);
}

std::vector<BillingPlan> billingPlans(const ControlPlaneClient& client, const DeviceKey& key, std::string_view nonce,
                                      std::int64_t unixSeconds) {
  const platform::HTTPResponse answer =
      ControlPlaneCall::signedSend(client, billingPlansPath, "GET", {std::nullopt, key, std::string(nonce), unixSeconds});
  return ControlPlaneCall::decodeSuccess<std::vector<BillingPlan>>(answer);
}

std::vector<BillingPlan> publicGiftPlans(const ControlPlaneClient& client, std::string_view rail,
                                         std::string_view clientTag) {
  const platform::URL endpoint = client.endpointURL(GiftPlan::path);
  const platform::URLComponents components{endpoint.scheme(), endpoint.host(), endpoint.path()};
  const std::optional<platform::URL> url = components.url({{"rail", std::string(rail)}});
  if (!url) throw ControlPlaneOrigin::ValidationError::missingURL();
  const platform::HTTPResponse answer = ControlPlaneCall::publicGet(client, *url, clientTag);
  const std::vector<GiftPlan> rows = ControlPlaneCall::decodeSuccess<std::vector<GiftPlan>>(answer);
  std::vector<BillingPlan> plans;
  plans.reserve(rows.size());
  for (const GiftPlan& row : rows) plans.emplace_back(row.period(), row.period(), row.amountMinor(), row.currency(), 0);
  return plans;
}

GiftCheckoutResponse giftCheckout(const ControlPlaneClient& client, std::string_view period,
                                  std::string_view provider, const std::string& bearer, const DeviceKey& key,
                                  std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse answer =
      ControlPlaneCall::signedSend(client, GiftCheckoutRequest::path, "POST",
                                   GiftCheckoutRequest(std::string(provider), std::string(period)),
                                   {bearer, key, std::string(nonce), unixSeconds});
  return ControlPlaneCall::decodeSuccess<GiftCheckoutResponse>(answer);
}

Expected<GiftReportOutcome, GiftReportFailure> reportGiftPurchase(const ControlPlaneClient& client,
                                                                  std::string_view provider,
                                                                  std::string_view productID,
                                                                  std::string_view purchaseToken,
                                                                  const std::string& bearer, const DeviceKey& key,
                                                                  std::string_view nonce, std::int64_t unixSeconds) {
  const GiftPurchaseReportRequest body{std::string(productID), std::string(purchaseToken)};
  if (!encodable(body)) return Unexpected{GiftReportFailure::rejected};
  if (provider.empty()) return Unexpected{GiftReportFailure::providerNotRegistered};
  const Expected<platform::HTTPResponse, GiftReportFailure> answer = ControlPlaneCall::answer(giftReportFailures, [&] {
    return ControlPlaneCall::signedSend(client, client.endpointURL(giftReportsPath).appendingPathComponent(provider),
                                        "POST", body, {bearer, key, std::string(nonce), unixSeconds});
  });
  if (!answer) return Unexpected{answer.error()};
  return giftOutcome(*answer);
}

GiftCheckoutStatus giftCheckoutStatus(const ControlPlaneClient& client, std::string_view sessionID,
                                      const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                      std::int64_t unixSeconds) {
  const std::optional<std::string> id = validatedGiftSessionID(sessionID);
  if (!id) throw ControlPlaneError::unexpectedStatus(404);
  const platform::HTTPResponse answer =
      ControlPlaneCall::signedSend(client, client.endpointURL(GiftCheckoutRequest::path).appendingPathComponent(*id),
                                   "GET", {bearer, key, std::string(nonce), unixSeconds});
  return ControlPlaneCall::decodeSuccess<GiftCheckoutStatus>(answer);
}

Expected<PurchaseReportOutcome, PurchaseReportFailure> reportPurchase(const ControlPlaneClient& client,
                                                                      std::string_view provider,
                                                                      std::string_view purchaseToken,
                                                                      const std::string& bearer, const DeviceKey& key,
                                                                      std::string_view nonce,
                                                                      std::int64_t unixSeconds) {
  const PurchaseReportRequest body{std::string(purchaseToken)};
  if (!encodable(body)) return Unexpected{PurchaseReportFailure::rejected};
  if (provider.empty()) return Unexpected{PurchaseReportFailure::providerNotRegistered};
  const Expected<PurchaseReportResponse, PurchaseReportFailure> answer =
      ControlPlaneCall::read<PurchaseReportResponse>(purchaseReportFailures, [&] {
        return ControlPlaneCall::signedSend(client,
                                            client.endpointURL(purchaseReportsPath).appendingPathComponent(provider),
                                            "POST", body, {bearer, key, std::string(nonce), unixSeconds});
      });
  if (!answer) return Unexpected{answer.error()};
  return answer->outcome();
}

CheckoutResponse purchaseCorrelation(const ControlPlaneClient& client, std::string_view productSKU,
                                     std::string_view provider, const std::string& bearer, const DeviceKey& key,
                                     std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse answer =
      ControlPlaneCall::signedSend(client, CheckoutRequest::path, "POST",
                                   CheckoutRequest(std::string(productSKU), std::string(provider), std::nullopt),
                                   {bearer, key, std::string(nonce), unixSeconds});
  return ControlPlaneCall::decodeSuccess<CheckoutResponse>(answer);
}

}  // namespace vesk
