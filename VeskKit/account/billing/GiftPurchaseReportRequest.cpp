#include "VeskKit/account/billing/GiftPurchaseReportRequest.hpp"

#include "platform/core/URL.hpp"

namespace vesk {

std::string GiftPurchaseReportRequest::path(std::string_view provider) {
  return "/v1/me/gifts/" + platform::percentEncodedPathSegment(provider, platform::URLCharacterSet::urlPathAllowed());
}

}  // namespace vesk

namespace vesk::platform::json {

GiftPurchaseReportRequest Coding<GiftPurchaseReportRequest>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string productID = c.decode<std::string>("product_id");
  std::string purchaseToken = c.decode<std::string>("purchase_token");
  return GiftPurchaseReportRequest(std::move(productID), std::move(purchaseToken));
}

Value Coding<GiftPurchaseReportRequest>::encode(const GiftPurchaseReportRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("product_id", request.productID());
  c.encode("purchase_token", request.purchaseToken());
  return c.take();
}

}  // namespace vesk::platform::json
