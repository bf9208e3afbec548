#pragma once

// The account settings: the account document's "settings" and the whole
// answer of the settings update.
//
// JSON form, read strictly: "dns_ad_block_enabled" and
// "marketing_notifications" (truth values) required; "telegram_notifications"
// may be missing or null, which is none and differs from false. Written in
// that order, an absent Telegram switch left out.

#include <optional>

#include "platform/core/JSON.hpp"

namespace vesk {

class SettingsView {
 public:
  SettingsView(bool dnsAdBlockEnabled, bool marketingNotifications, std::optional<bool> telegramNotifications)
      : dnsAdBlockEnabled_(dnsAdBlockEnabled),
        marketingNotifications_(marketingNotifications),
        telegramNotifications_(telegramNotifications) {}

  bool dnsAdBlockEnabled() const { return dnsAdBlockEnabled_; }
  bool marketingNotifications() const { return marketingNotifications_; }
  const std::optional<bool>& telegramNotifications() const { return telegramNotifications_; }

  friend bool operator==(const SettingsView&, const SettingsView&) = default;

 private:
  bool dnsAdBlockEnabled_;
  bool marketingNotifications_;
  std::optional<bool> telegramNotifications_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SettingsView> {
  static SettingsView decode(const Decoder& d);
  static Value encode(const SettingsView& settings, const Encoder& e);
};

}  // namespace vesk::platform::json
