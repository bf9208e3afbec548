#pragma once

// The billing calls of the control-plane client: the plan lists, the gift
// plan list, the gift checkout and its web status, the purchase correlation
// that opens a checkout, and the two purchase reports the rails settle on.
//
// Three kinds of request: public (publicBillingPlans, publicGiftPlans), an
// unsigned GET with only "X-Vesk-Client" whose answer feeds neither the
// server clock nor the nonce store; signed without a bearer (billingPlans),
// which carries the client tag and the signature headers but no
// Authorization; and signed with the session's bearer (the rest). The
// signed calls hand the pipeline their method, path, body, the content type
// "application/json" and the caller's credentials unchanged.
//
// The throwing calls throw what the pipeline or the transport throws,
// ControlPlaneOrigin::ValidationError::missingURL when no URL can be built,
// ControlPlaneError::unexpectedStatus for a status outside 200 to 299
// (without reading the body) and the decoder's error for a 2xx body that
// does not read. A 401 is thrown like any other status, so the
// authenticated wrapper refreshes once for them.
//
// The two reports throw nothing but a CancellationError and a programming
// error: every failure is a value (every failure the pipeline meets,
// by the kit's one rule, platform::passesThrough, is transportFailure), so the wrapper
// never refreshes for them and an app's reporter hands their result to a
// rail unchanged. Their provider word goes into the path as exactly one
// segment, encoded once by the URL layer's segment encoder and signed as
// sent (the path of GiftPurchaseReportRequest::path and
// PurchaseReportRequest::path): a word holding "/" or one that is "." or
// ".." cannot reach another endpoint. An empty word names no endpoint:
// nothing is sent and the report gives providerNotRegistered.
//
// Every call blocks on the network (run it through `background`), keeps no
// state and may run concurrently with any other.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/account/billing/CheckoutResponse.hpp"
#include "VeskKit/account/billing/GiftCheckoutResponse.hpp"
#include "VeskKit/account/billing/GiftCheckoutStatus.hpp"
#include "VeskKit/account/billing/GiftReportFailure.hpp"
#include "VeskKit/account/billing/GiftReportOutcome.hpp"
#include "VeskKit/account/billing/PurchaseReportFailure.hpp"
#include "VeskKit/account/billing/PurchaseReportOutcome.hpp"
#include "VeskKit/account/document/BillingPlan.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/core/Expected.hpp"

namespace vesk {

// GET "/v1/billing/plans", public, "X-Vesk-Client" set to `clientTag` as
// given.
std::vector<BillingPlan> publicBillingPlans(const ControlPlaneClient& client, std::string_view clientTag);

// GET "/v1/billing/plans", signed without a bearer.
std::vector<BillingPlan> billingPlans(const ControlPlaneClient& client, const DeviceKey& key, std::string_view nonce,
                                      std::int64_t unixSeconds);

// GET "/v1/gifts/plans?rail=<rail>", public: the rail is the query's one
// value, percent-encoded by the URL components (a rail holding "&", "=" or
// "#" stays that one value). Each gift row becomes a plan, in order, whose
// sku and period are the row's period, with the row's amount and currency
// and a device allowance of 0.
std::vector<BillingPlan> publicGiftPlans(const ControlPlaneClient& client, std::string_view rail,
                                         std::string_view clientTag);

// POST "/v1/me/gifts/checkout" with {"provider", "period"}.
GiftCheckoutResponse giftCheckout(const ControlPlaneClient& client, std::string_view period,
                                  std::string_view provider, const std::string& bearer, const DeviceKey& key,
                                  std::string_view nonce, std::int64_t unixSeconds);

// POST "/v1/me/gifts/<provider>" with {"product_id", "purchase_token"}.
// Only 200 reads the body: "minted" or "existing" (exactly) with a code that
// is not empty gives minted with that code, its period and expiry; any other
// 200 serverError. 202 gives pending whatever its body; 400 rejected, 401
// authenticationRequired, 403 notYourPurchase, 404 providerNotRegistered,
// 409 purchaseNotValid, 503 verificationUnavailable; every other status
// serverError. A body that cannot be written gives rejected, nothing sent.
Expected<GiftReportOutcome, GiftReportFailure> reportGiftPurchase(const ControlPlaneClient& client,
                                                                  std::string_view provider,
                                                                  std::string_view productID,
                                                                  std::string_view purchaseToken,
                                                                  const std::string& bearer, const DeviceKey& key,
                                                                  std::string_view nonce, std::int64_t unixSeconds);

// GET "/v1/me/gifts/checkout/<sessionID>". A session id that
// validatedGiftSessionID refuses throws unexpectedStatus(404) and sends
// nothing.
GiftCheckoutStatus giftCheckoutStatus(const ControlPlaneClient& client, std::string_view sessionID,
                                      const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                      std::int64_t unixSeconds);

// POST "/v1/me/purchases/<provider>" with {"purchase_token"}. Any 2xx reads
// the body: the outcome of its status word, or serverError when it does not
// read. 400 rejected, 401 authenticationRequired, 404 providerNotRegistered,
// 503 verificationUnavailable; every other status (403 and 409 included)
// serverError. A body that cannot be written gives rejected, nothing sent.
// Never notWired.
Expected<PurchaseReportOutcome, PurchaseReportFailure> reportPurchase(const ControlPlaneClient& client,
                                                                      std::string_view provider,
                                                                      std::string_view purchaseToken,
                                                                      const std::string& bearer, const DeviceKey& key,
                                                                      std::string_view nonce,
                                                                      std::int64_t unixSeconds);

// POST "/v1/me/checkout" with {"product_sku", "provider"} and no terms
// version.
CheckoutResponse purchaseCorrelation(const ControlPlaneClient& client, std::string_view productSKU,
                                     std::string_view provider, const std::string& bearer, const DeviceKey& key,
                                     std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
