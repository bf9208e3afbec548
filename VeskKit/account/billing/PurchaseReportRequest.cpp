#include "VeskKit/account/billing/PurchaseReportRequest.hpp"

#include "platform/core/URL.hpp"

namespace vesk {

std::string PurchaseReportRequest::path(std::string_view provider) {
  return "/v1/me/purchases/" +
         platform::percentEncodedPathSegment(provider, platform::URLCharacterSet::urlPathAllowed());
}

}  // namespace vesk

namespace vesk::platform::json {

PurchaseReportRequest Coding<PurchaseReportRequest>::decode(const Decoder& d) {
  return PurchaseReportRequest(d.keyed().decode<std::string>("purchase_token"));
}

Value Coding<PurchaseReportRequest>::encode(const PurchaseReportRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("purchase_token", request.purchaseToken());
  return c.take();
}

}  // namespace vesk::platform::json
