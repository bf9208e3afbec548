#include "VeskKit/control_plane/sign_in/TelegramWidgetRequest.hpp"

namespace vesk::platform::json {

Value Coding<TelegramWidgetRequest>::encode(const TelegramWidgetRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", request.id);
  c.encodeIfPresent("first_name", request.firstName);
  c.encodeIfPresent("last_name", request.lastName);
  c.encodeIfPresent("username", request.username);
  c.encodeIfPresent("photo_url", request.photoURL);
  c.encode("auth_date", request.authDate);
  c.encode("hash", request.hash);
  return c.take();
}

}  // namespace vesk::platform::json
