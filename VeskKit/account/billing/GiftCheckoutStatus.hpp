#pragma once

// The state of a gift checkout finished on the web. The status word is
// carried, not read.
//
// JSON form: "status" (text, required); "code", "period" (text, optional:
// absent and null read as absent, written only when present).

#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

class GiftCheckoutStatus {
 public:
  GiftCheckoutStatus(std::string status, std::optional<std::string> code, std::optional<std::string> period)
      : status_(std::move(status)), code_(std::move(code)), period_(std::move(period)) {}

  const std::string& status() const { return status_; }
  const std::optional<std::string>& code() const { return code_; }
  const std::optional<std::string>& period() const { return period_; }

  friend bool operator==(const GiftCheckoutStatus&, const GiftCheckoutStatus&) = default;

 private:
  std::string status_;
  std::optional<std::string> code_;
  std::optional<std::string> period_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<GiftCheckoutStatus> {
  static GiftCheckoutStatus decode(const Decoder& d);
  static Value encode(const GiftCheckoutStatus& status, const Encoder& e);
};

}  // namespace vesk::platform::json
