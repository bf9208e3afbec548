#pragma once

// The control plane's answer to a purchase report.
//
// JSON form: "status" (text, required).

#include <string>

#include "VeskKit/account/billing/PurchaseReportOutcome.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class PurchaseReportResponse {
 public:
  explicit PurchaseReportResponse(std::string status) : status_(std::move(status)) {}

  const std::string& status() const { return status_; }

  // The outcome whose reply word is exactly the status ("ok", "replay",
  // "processing", "ignored"); unrecognised for every other word, one that
  // differs only in letter case or surrounding blanks included.
  PurchaseReportOutcome outcome() const;

  friend bool operator==(const PurchaseReportResponse&, const PurchaseReportResponse&) = default;

 private:
  std::string status_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<PurchaseReportResponse> {
  static PurchaseReportResponse decode(const Decoder& d);
  static Value encode(const PurchaseReportResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
