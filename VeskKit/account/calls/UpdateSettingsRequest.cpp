#include "VeskKit/account/calls/UpdateSettingsRequest.hpp"

namespace vesk::platform::json {

Value Coding<UpdateSettingsRequest>::encode(const UpdateSettingsRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encodeIfPresent("dns_ad_block_enabled", request.dnsAdBlockEnabled);
  c.encodeIfPresent("marketing_notifications", request.marketingNotifications);
  return c.take();
}

}  // namespace vesk::platform::json
