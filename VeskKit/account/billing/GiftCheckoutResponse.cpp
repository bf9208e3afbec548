#include "VeskKit/account/billing/GiftCheckoutResponse.hpp"

#include "VeskKit/account/billing/GiftRail.hpp"

namespace vesk {

std::optional<GiftCheckoutResponse::Correlation> GiftCheckoutResponse::usableCorrelation() const {
  if (!GiftRail::isGiftProduct(productID_)) return std::nullopt;
  std::optional<platform::UUID> reference = platform::UUID::parse(accountRef_);
  if (!reference) return std::nullopt;
  return Correlation{productID_, *reference};
}

}  // namespace vesk

namespace vesk::platform::json {

GiftCheckoutResponse Coding<GiftCheckoutResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string productID = c.decode<std::string>("product_id");
  std::string accountRef = c.decode<std::string>("account_ref");
  std::string period = c.decode<std::string>("period");
  std::optional<std::string> url = c.decodeIfPresent<std::string>("url");
  std::optional<std::string> sessionID = c.decodeIfPresent<std::string>("session_id");
  return GiftCheckoutResponse(std::move(productID), std::move(accountRef), std::move(period), std::move(url),
                              std::move(sessionID));
}

Value Coding<GiftCheckoutResponse>::encode(const GiftCheckoutResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("product_id", response.productID());
  c.encode("account_ref", response.accountRef());
  c.encode("period", response.period());
  c.encodeIfPresent("url", response.url());
  c.encodeIfPresent("session_id", response.sessionID());
  return c.take();
}

}  // namespace vesk::platform::json
