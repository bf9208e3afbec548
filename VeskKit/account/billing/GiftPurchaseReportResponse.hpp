#pragma once

// The control plane's answer to a gift purchase report.
//
// JSON form: "status" (text, required); "code", "period", "expires_at"
// (text, optional: absent and null read as absent, written only when
// present). The expiry stays the text received; it is not read as a date.

#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

class GiftPurchaseReportResponse {
 public:
  GiftPurchaseReportResponse(std::string status, std::optional<std::string> code, std::optional<std::string> period,
                             std::optional<std::string> expiresAt)
      : status_(std::move(status)),
        code_(std::move(code)),
        period_(std::move(period)),
        expiresAt_(std::move(expiresAt)) {}

  const std::string& status() const { return status_; }
  const std::optional<std::string>& code() const { return code_; }
  const std::optional<std::string>& period() const { return period_; }
  const std::optional<std::string>& expiresAt() const { return expiresAt_; }

  friend bool operator==(const GiftPurchaseReportResponse&, const GiftPurchaseReportResponse&) = default;

 private:
  std::string status_;
  std::optional<std::string> code_;
  std::optional<std::string> period_;
  std::optional<std::string> expiresAt_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<GiftPurchaseReportResponse> {
  static GiftPurchaseReportResponse decode(const Decoder& d);
  static Value encode(const GiftPurchaseReportResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
