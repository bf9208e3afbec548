#include "tests/support/net/StandInAccountRoutes.hpp"

#include <utility>

namespace vesk::testing {

namespace {

using Exchange = StandInControlPlane::Exchange;
using JSON = StandInControlPlane::JSON;

}  // namespace

StandInAccount::StandInAccount()
    : document_{{"user", {{"id", "u-1"}, {"status", "active"}}},
                {"devices", JSON::array()},
                {"client_version", {{"latest_version", 42}, {"min_supported_version", 30}}}},
      deletionPreview_{{"has_active_subscription", false},
                       {"days_remaining", 0},
                       {"billing_stops_automatically", true}},
      settings_{{"dns_ad_block_enabled", false}, {"marketing_notifications", true}},
      referralSummary_{{"friends_joined", 0}, {"days_earned", 0}, {"days_pending", 0}} {}

void StandInAccount::setDocument(JSON document) {
  std::lock_guard lock(mutex_);
  document_ = std::move(document);
}

void StandInAccount::setDeletionPreview(JSON preview) {
  std::lock_guard lock(mutex_);
  deletionPreview_ = std::move(preview);
}

void StandInAccount::setSettings(JSON settings) {
  std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
}

StandInAccount::JSON StandInAccount::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void StandInAccount::setEdgesActive(std::int64_t edges) {
  std::lock_guard lock(mutex_);
  edgesActive_ = edges;
}

void StandInAccount::setReferralSummary(JSON summary) {
  std::lock_guard lock(mutex_);
  referralSummary_ = std::move(summary);
}

void StandInAccount::addVoucher(const std::string& code, JSON answer) {
  std::lock_guard lock(mutex_);
  vouchers_[code] = Voucher{std::move(answer), false};
}

bool StandInAccount::deleted() const {
  std::lock_guard lock(mutex_);
  return deleted_;
}

void addAccountRoutes(StandInControlPlane& plane, StandInAccount& account) {
  plane.route("GET", "/v1/me", [&account](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(account.mutex_);
    x.answerJSON(200, account.document_);
  });
  plane.route("DELETE", "/v1/me", [&account](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(account.mutex_);
    account.deleted_ = true;
    x.response.status = 204;
  });
  plane.route("GET", "/v1/me/deletion-preview", [&account](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(account.mutex_);
    x.answerJSON(200, account.deletionPreview_);
  });
  plane.route("PUT", "/v1/me/settings", [&account](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<JSON> body = x.jsonBody();
    if (!body || !body->is_object()) return x.answerError(400, "invalid_settings");
    for (const auto& [name, value] : body->items()) {
      if (!value.is_boolean()) return x.answerError(400, "invalid_settings");
    }
    std::lock_guard lock(account.mutex_);
    for (const auto& [name, value] : body->items()) account.settings_[name] = value;
    x.answerJSON(200, account.settings_);
  });
  plane.route("GET", "/v1/stats/global", [&account](Exchange& x) {
    for (const char* name : {"Authorization", "X-Vesk-Signature", "X-Vesk-Nonce", "X-Vesk-Timestamp"}) {
      if (x.header(name)) return x.answerError(400, "unexpected_credentials");
    }
    std::lock_guard lock(account.mutex_);
    x.answerJSON(200, {{"edges_active", account.edgesActive_}});
  });
  plane.route("POST", "/v1/me/referrals", [&account](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(account.mutex_);
    const int n = ++account.referrals_;
    x.answerJSON(201, {{"id", "ref-" + std::to_string(n)},
                       {"code", "FRIEND" + std::to_string(n)},
                       {"expires_at", StandInControlPlane::rfc3339(x.plane.now() + 30 * 86400)}});
  });
  plane.route("GET", "/v1/me/referrals/summary", [&account](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(account.mutex_);
    x.answerJSON(200, account.referralSummary_);
  });
  plane.route("POST", "/v1/me/vouchers/redeem", [&account](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<JSON> body = x.jsonBody();
    if (!body || !body->is_object() || !body->contains("code") || !(*body)["code"].is_string()) {
      return x.answerError(400, "invalid_code");
    }
    std::lock_guard lock(account.mutex_);
    const auto found = account.vouchers_.find((*body)["code"].get<std::string>());
    if (found == account.vouchers_.end()) return x.answerError(404, "invalid_code");
    if (found->second.used) return x.answerError(409, "voucher_used");
    found->second.used = true;
    x.answerJSON(200, found->second.answer);
  });
}

}  // namespace vesk::testing
