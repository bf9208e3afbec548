#pragma once

// The body of the Telegram sign-in call ("POST /v1/auth/telegram/widget"):
// the authorization data of the Telegram login widget, passed on as the
// widget gave it.
//
// JSON form, written in this order: "id", "first_name", "last_name",
// "username", "photo_url", "auth_date", "hash".
// Absent members are left out, never written as null.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct TelegramWidgetRequest {
  std::int64_t id = 0;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> username;
  std::optional<std::string> photoURL;
  std::int64_t authDate = 0;
  std::string hash;

  friend bool operator==(const TelegramWidgetRequest&, const TelegramWidgetRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<TelegramWidgetRequest> {
  static Value encode(const TelegramWidgetRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
