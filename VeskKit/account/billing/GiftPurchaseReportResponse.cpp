#include "VeskKit/account/billing/GiftPurchaseReportResponse.hpp"

namespace vesk::platform::json {

GiftPurchaseReportResponse Coding<GiftPurchaseReportResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string status = c.decode<std::string>("status");
  std::optional<std::string> code = c.decodeIfPresent<std::string>("code");
  std::optional<std::string> period = c.decodeIfPresent<std::string>("period");
  std::optional<std::string> expiresAt = c.decodeIfPresent<std::string>("expires_at");
  return GiftPurchaseReportResponse(std::move(status), std::move(code), std::move(period), std::move(expiresAt));
}

Value Coding<GiftPurchaseReportResponse>::encode(const GiftPurchaseReportResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("status", response.status());
  c.encodeIfPresent("code", response.code());
  c.encodeIfPresent("period", response.period());
  c.encodeIfPresent("expires_at", response.expiresAt());
  return c.take();
}

}  // namespace vesk::platform::json
