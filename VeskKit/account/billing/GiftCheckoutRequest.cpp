#include "VeskKit/account/billing/GiftCheckoutRequest.hpp"

namespace vesk::platform::json {

GiftCheckoutRequest Coding<GiftCheckoutRequest>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string provider = c.decode<std::string>("provider");
  std::string period = c.decode<std::string>("period");
  return GiftCheckoutRequest(std::move(provider), std::move(period));
}

Value Coding<GiftCheckoutRequest>::encode(const GiftCheckoutRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("provider", request.provider());
  c.encode("period", request.period());
  return c.take();
}

}  // namespace vesk::platform::json
