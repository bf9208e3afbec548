#include "VeskKit/account/billing/PurchaseReportResponse.hpp"

namespace vesk {

PurchaseReportOutcome PurchaseReportResponse::outcome() const {
  if (status_ == "ok") return PurchaseReportOutcome::applied;
  if (status_ == "replay") return PurchaseReportOutcome::replayed;
  if (status_ == "processing") return PurchaseReportOutcome::processing;
  if (status_ == "ignored") return PurchaseReportOutcome::ignored;
  return PurchaseReportOutcome::unrecognised;
}

}  // namespace vesk

namespace vesk::platform::json {

PurchaseReportResponse Coding<PurchaseReportResponse>::decode(const Decoder& d) {
  return PurchaseReportResponse(d.keyed().decode<std::string>("status"));
}

Value Coding<PurchaseReportResponse>::encode(const PurchaseReportResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("status", response.status());
  return c.take();
}

}  // namespace vesk::platform::json
