#include "tests/support/net/StandInBillingRoutes.hpp"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "tests/support/net/RequestTargetSegments.hpp"

namespace vesk::testing {

namespace {

using Exchange = StandInControlPlane::Exchange;
using JSON = StandInControlPlane::JSON;

constexpr std::int64_t giftLifetime = 365 * 86400;

bool carriesCredentials(const Exchange& x) {
  for (const char* name : {"Authorization", "X-Vesk-Signature", "X-Vesk-Nonce", "X-Vesk-Timestamp"}) {
    if (x.header(name)) return true;
  }
  return false;
}

bool carriesSignature(const Exchange& x) {
  for (const char* name : {"X-Vesk-Signature", "X-Vesk-Nonce", "X-Vesk-Timestamp"}) {
    if (x.header(name)) return true;
  }
  return false;
}

// The body's text members `names`, or nothing after answering 400.
std::optional<std::vector<std::string>> textMembers(Exchange& x, std::initializer_list<const char*> names) {
  const std::optional<JSON> body = x.jsonBody();
  std::vector<std::string> out;
  for (const char* name : names) {
    if (!body || !body->is_object() || !body->contains(name) || !(*body)[name].is_string()) {
      x.answerError(400, "invalid_request");
      return std::nullopt;
    }
    out.push_back((*body)[name].get<std::string>());
  }
  return out;
}

// The value of a query that is exactly one "rail" item, decoded once; read
// from the target as sent, since the server's own reading drops an empty
// value and turns "+" into a blank.
std::optional<std::string> onlyRail(const std::string& target) {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return std::nullopt;
  const std::string query = target.substr(question + 1);
  constexpr std::string_view name = "rail=";
  if (query.compare(0, name.size(), name) != 0 || query.find('&') != std::string::npos) return std::nullopt;
  return percentDecoded(query.substr(name.size()));
}

std::string periodOf(const std::string& productID) {
  const std::size_t dot = productID.rfind('.');
  return dot == std::string::npos ? productID : productID.substr(dot + 1);
}

}  // namespace

StandInBilling::StandInBilling()
    : plans_(JSON::array({{{"sku", "app.vesk.pro.monthly"},
                           {"period", "monthly"},
                           {"amount_minor", 499},
                           {"currency", "EUR"},
                           {"max_devices", 5}},
                          {{"sku", "app.vesk.pro.yearly"},
                           {"period", "yearly"},
                           {"amount_minor", 3999},
                           {"currency", "EUR"},
                           {"max_devices", 10}}})) {}

void StandInBilling::setPlans(JSON plans) {
  std::lock_guard lock(mutex_);
  plans_ = std::move(plans);
}

void StandInBilling::setGiftPlans(const std::string& rail, JSON rows) {
  std::lock_guard lock(mutex_);
  giftPlans_[rail] = std::move(rows);
}

void StandInBilling::setSigningDevice(std::string deviceID) {
  std::lock_guard lock(mutex_);
  signingDevice_ = std::move(deviceID);
}

void StandInBilling::registerProvider(const std::string& provider) {
  std::lock_guard lock(mutex_);
  providers_.insert(provider);
}

void StandInBilling::setCheckoutStatus(const std::string& sessionID, JSON status) {
  std::lock_guard lock(mutex_);
  checkoutStatuses_[sessionID] = std::move(status);
}

int StandInBilling::applications(const std::string& purchaseToken) const {
  std::lock_guard lock(mutex_);
  const auto found = applications_.find(purchaseToken);
  return found == applications_.end() ? 0 : found->second;
}

int StandInBilling::purchaseReports(const std::string& purchaseToken) const {
  std::lock_guard lock(mutex_);
  const auto found = purchaseReports_.find(purchaseToken);
  return found == purchaseReports_.end() ? 0 : found->second;
}

std::vector<std::string> StandInBilling::reportedProviders() const {
  std::lock_guard lock(mutex_);
  return reportedProviders_;
}

void StandInBilling::mintGift(const std::string& purchaseToken, const std::string& code) {
  std::lock_guard lock(mutex_);
  gifts_[purchaseToken].code = code;
}

int StandInBilling::giftReports(const std::string& purchaseToken) const {
  std::lock_guard lock(mutex_);
  const auto found = gifts_.find(purchaseToken);
  return found == gifts_.end() ? 0 : found->second.reports;
}

bool StandInBilling::giftDelivered(const std::string& purchaseToken) const {
  std::lock_guard lock(mutex_);
  const auto found = gifts_.find(purchaseToken);
  return found != gifts_.end() && found->second.delivered;
}

void StandInBilling::losePurchaseAnswers(int count) {
  std::lock_guard lock(mutex_);
  lostAnswers_ = count;
}

bool StandInBilling::waitForReports(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals_ >= count; });
}

void StandInBilling::holdReports(Gate* gate) {
  std::lock_guard lock(mutex_);
  hold_ = gate;
}

void StandInBilling::arrive() {
  Gate* hold = nullptr;
  {
    std::lock_guard lock(mutex_);
    ++arrivals_;
    hold = hold_;
  }
  arrived_.notify_all();
  if (hold) hold->wait();
}

std::optional<std::string> StandInBilling::reportProvider(Exchange& x) {
  const std::optional<std::vector<std::string>> parts = targetSegments(x.request.target);
  std::lock_guard lock(mutex_);
  if (!parts || parts->size() != 4 || !providers_.contains((*parts)[3])) {
    x.answerError(404, "provider_not_registered");
    return std::nullopt;
  }
  reportedProviders_.push_back((*parts)[3]);
  return (*parts)[3];
}

void StandInBilling::servePurchaseReport(Exchange& x) {
  if (!x.requireSignedSession()) return;
  if (!reportProvider(x)) return;
  const std::optional<std::vector<std::string>> members = textMembers(x, {"purchase_token"});
  if (!members) return;
  const std::string& token = (*members)[0];
  arrive();
  std::lock_guard lock(mutex_);
  ++purchaseReports_[token];
  const bool first = applications_[token] == 0;
  if (first) applications_[token] = 1;
  if (lostAnswers_ > 0) {
    --lostAnswers_;
    // Headers go out, then the connection closes before the promised body:
    // the client has no answer to read.
    x.response.status = 200;
    x.response.cut_after_headers(64, "application/json");
    return;
  }
  x.answerJSON(200, {{"status", first ? "ok" : "replay"}});
}

void StandInBilling::serveGiftReport(Exchange& x) {
  if (!x.requireSignedSession()) return;
  if (!reportProvider(x)) return;
  const std::optional<std::vector<std::string>> members = textMembers(x, {"product_id", "purchase_token"});
  if (!members) return;
  const std::string& productID = (*members)[0];
  const std::string& token = (*members)[1];
  arrive();
  std::lock_guard lock(mutex_);
  Gift& gift = gifts_[token];
  ++gift.reports;
  if (!gift.code) return x.answerJSON(202, {{"status", "pending"}});
  const bool first = !gift.delivered;
  gift.delivered = true;
  x.answerJSON(200, {{"status", first ? "minted" : "existing"},
                     {"code", *gift.code},
                     {"period", periodOf(productID)},
                     {"expires_at", StandInControlPlane::rfc3339(x.plane.now() + giftLifetime)}});
}

void addBillingRoutes(StandInControlPlane& plane, StandInBilling& billing) {
  plane.route("GET", "/v1/billing/plans", [&billing](Exchange& x) {
    if (x.header("Authorization")) return x.answerError(400, "unexpected_credentials");
    if (carriesSignature(x)) {
      std::optional<std::string> device;
      {
        std::lock_guard lock(billing.mutex_);
        device = billing.signingDevice_;
      }
      if (!x.verifySignature(device.value_or(""))) return;
    }
    std::lock_guard lock(billing.mutex_);
    x.answerJSON(200, billing.plans_);
  });
  plane.route("GET", "/v1/gifts/plans", [&billing](Exchange& x) {
    if (carriesCredentials(x)) return x.answerError(400, "unexpected_credentials");
    const std::optional<std::string> rail = onlyRail(x.request.target);
    if (!rail) return x.answerError(400, "invalid_rail");
    std::lock_guard lock(billing.mutex_);
    const auto found = billing.giftPlans_.find(*rail);
    x.answerJSON(200, found == billing.giftPlans_.end() ? JSON::array() : found->second);
  });
  // The report routes first: the checkout's own path is more specific and
  // a later route wins.
  plane.route("POST", "/v1/me/purchases/.+", [&billing](Exchange& x) { billing.servePurchaseReport(x); });
  plane.route("POST", "/v1/me/gifts/.+", [&billing](Exchange& x) { billing.serveGiftReport(x); });
  plane.route("POST", "/v1/me/gifts/checkout", [&billing](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<std::vector<std::string>> members = textMembers(x, {"provider", "period"});
    if (!members) return;
    const std::string& period = (*members)[1];
    std::lock_guard lock(billing.mutex_);
    const std::string session = "gs_" + std::to_string(++billing.checkouts_);
    billing.checkoutStatuses_[session] = {{"status", "pending"}};
    x.answerJSON(200, {{"product_id", "app.vesk.gift." + period},
                       {"account_ref", StandInBilling::accountRef},
                       {"period", period},
                       {"url", "https://pay.vesk.test/gift/" + session},
                       {"session_id", session}});
  });
  plane.route("GET", "/v1/me/gifts/checkout/.+", [&billing](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<std::vector<std::string>> parts = targetSegments(x.request.target);
    std::lock_guard lock(billing.mutex_);
    const auto found =
        parts && parts->size() == 5 ? billing.checkoutStatuses_.find((*parts)[4]) : billing.checkoutStatuses_.end();
    if (found == billing.checkoutStatuses_.end()) return x.answerError(404, "not_found");
    x.answerJSON(200, found->second);
  });
  plane.route("POST", "/v1/me/checkout", [](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<std::vector<std::string>> members = textMembers(x, {"product_sku", "provider"});
    if (!members) return;
    x.answerJSON(200, {{"kind", "in_app_token"},
                       {"in_app_token", (*members)[0]},
                       {"account_ref", StandInBilling::accountRef}});
  });
}

}  // namespace vesk::testing
