#pragma once

// The body of a change to the account settings: only the switches being
// changed are sent.
//
// JSON form: "dns_ad_block_enabled" and "marketing_notifications"
// (booleans), each written only when set, never as null. Written only.

#include <optional>

#include "platform/core/JSON.hpp"

namespace vesk {

struct UpdateSettingsRequest {
  std::optional<bool> dnsAdBlockEnabled;
  std::optional<bool> marketingNotifications;

  friend bool operator==(const UpdateSettingsRequest&, const UpdateSettingsRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<UpdateSettingsRequest> {
  static Value encode(const UpdateSettingsRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
