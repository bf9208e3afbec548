#include "VeskKit/account/billing/CheckoutRequest.hpp"

namespace vesk::platform::json {

CheckoutRequest Coding<CheckoutRequest>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string productSKU = c.decode<std::string>("product_sku");
  std::string provider = c.decode<std::string>("provider");
  std::optional<std::string> termsVersion = c.decodeIfPresent<std::string>("terms_version");
  return CheckoutRequest(std::move(productSKU), std::move(provider), std::move(termsVersion));
}

Value Coding<CheckoutRequest>::encode(const CheckoutRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("product_sku", request.productSKU());
  c.encode("provider", request.provider());
  c.encodeIfPresent("terms_version", request.termsVersion());
  return c.take();
}

}  // namespace vesk::platform::json
