#include "VeskKit/account/document/SettingsView.hpp"

namespace vesk::platform::json {

SettingsView Coding<SettingsView>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  const bool dnsAdBlockEnabled = k.decode<bool>("dns_ad_block_enabled");
  const bool marketingNotifications = k.decode<bool>("marketing_notifications");
  return SettingsView(dnsAdBlockEnabled, marketingNotifications, k.decodeIfPresent<bool>("telegram_notifications"));
}

Value Coding<SettingsView>::encode(const SettingsView& settings, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("dns_ad_block_enabled", settings.dnsAdBlockEnabled());
  k.encode("marketing_notifications", settings.marketingNotifications());
  k.encodeIfPresent("telegram_notifications", settings.telegramNotifications());
  return k.take();
}

}  // namespace vesk::platform::json
