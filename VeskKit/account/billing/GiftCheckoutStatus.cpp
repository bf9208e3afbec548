#include "VeskKit/account/billing/GiftCheckoutStatus.hpp"

namespace vesk::platform::json {

GiftCheckoutStatus Coding<GiftCheckoutStatus>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string status = c.decode<std::string>("status");
  std::optional<std::string> code = c.decodeIfPresent<std::string>("code");
  std::optional<std::string> period = c.decodeIfPresent<std::string>("period");
  return GiftCheckoutStatus(std::move(status), std::move(code), std::move(period));
}

Value Coding<GiftCheckoutStatus>::encode(const GiftCheckoutStatus& status, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("status", status.status());
  c.encodeIfPresent("code", status.code());
  c.encodeIfPresent("period", status.period());
  return c.take();
}

}  // namespace vesk::platform::json
