#include "VeskKit/account/billing/CheckoutResponse.hpp"

namespace vesk {

std::optional<CheckoutResponse::Correlation> CheckoutResponse::usableCorrelation() const {
  if (kind_ != inAppTokenKind || !inAppToken_ || inAppToken_->empty() || !accountRef_) return std::nullopt;
  std::optional<platform::UUID> reference = platform::UUID::parse(*accountRef_);
  if (!reference) return std::nullopt;
  return Correlation{*inAppToken_, *reference};
}

}  // namespace vesk

namespace vesk::platform::json {

CheckoutResponse Coding<CheckoutResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string kind = c.decode<std::string>("kind");
  std::optional<std::string> redirectURL = c.decodeIfPresent<std::string>("redirect_url");
  std::optional<std::string> inAppToken = c.decodeIfPresent<std::string>("in_app_token");
  std::optional<std::string> accountRef = c.decodeIfPresent<std::string>("account_ref");
  return CheckoutResponse(std::move(kind), std::move(redirectURL), std::move(inAppToken), std::move(accountRef));
}

Value Coding<CheckoutResponse>::encode(const CheckoutResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("kind", response.kind());
  c.encodeIfPresent("redirect_url", response.redirectURL());
  c.encodeIfPresent("in_app_token", response.inAppToken());
  c.encodeIfPresent("account_ref", response.accountRef());
  return c.take();
}

}  // namespace vesk::platform::json
