#pragma once

// Account documents as the control plane sends them, for the decode tables:
// every view with every member, and the smallest document that reads.

#include "tests/support/WireDocument.hpp"

namespace vesk::testing {

inline Document userDocument() {
  return {{"id", "u-1"},
          {"label", "Anna"},
          {"status", "active"},
          {"max_devices", 5},
          {"sign_in_methods", {"email", "google"}}};
}

inline Document subscriptionDocument() {
  return {{"id", "s-1"},
          {"status", "active"},
          {"plan", "pro"},
          {"period", "yearly"},
          {"provider", "apple"},
          {"max_devices", 10},
          {"started_at", "2026-01-02T03:04:05Z"},
          {"expires_at", "2027-01-02T03:04:05.250Z"},
          {"current_period_end", "2027-01-02T03:04:05Z"},
          {"active", true},
          {"auto_renew", true},
          {"cancel_at_period_end", false},
          {"next_charge_minor", 4999},
          {"next_charge_currency", "USD"}};
}

inline Document deviceDocument(const std::string& id = "d-1") {
  return {{"id", id},
          {"label", "Phone"},
          {"platform", "ios"},
          {"app_version", "1.4.0"},
          {"last_seen_at", "2026-12-01T10:00:00Z"},
          {"is_this", true},
          {"device_class", "phone"},
          {"created_at", "2026-01-01T00:00:00Z"}};
}

inline Document settingsDocument() {
  return {{"dns_ad_block_enabled", true}, {"marketing_notifications", false}, {"telegram_notifications", true}};
}

inline Document clientVersionDocument() { return {{"latest_version", 42}, {"min_supported_version", 30}}; }

inline Document componentVersionDocument() {
  return {{"latest_version", 42},
          {"latest_version_name", "1.10.0"},
          {"min_supported_version", 30},
          {"min_supported_version_name", "1.9.0"},
          {"self_update_channels", {"testflight"}}};
}

inline Document featureDocument(const std::string& platform = "ios", std::int64_t belowBuild = 120) {
  return {{"off", {{{"platform", platform}, {"below_build", belowBuild}}}}};
}

// Only the three required members.
inline Document minimalDocument() {
  return {{"user", {{"id", "u-1"}, {"status", "active"}}},
          {"devices", Document::array()},
          {"client_version", clientVersionDocument()}};
}

// Every member, with unknown members beside them at each level.
inline Document fullDocument() {
  Document user = userDocument();
  user["unknown"] = {{"nested", Document::array({1, nullptr})}};
  return {{"user", user},
          {"email", "anna@example.com"},
          {"subscription", subscriptionDocument()},
          {"devices", {deviceDocument("d-1"), deviceDocument("d-2")}},
          {"settings", settingsDocument()},
          {"credits", {{"pending_days", 3}}},
          {"client_version", clientVersionDocument()},
          {"client_versions", {{"vesk-apple", componentVersionDocument()}, {"vesk-android", componentVersionDocument()}}},
          {"features", {{"split_tunnel", featureDocument()}, {"gifts", {{"off", Document::array()}}}}},
          {"ladder", {"xray-reality", "wireguard"}},
          {"referral", {{"code", Document::object()}, {"broken", {1, "x"}}}}};
}

}  // namespace vesk::testing
