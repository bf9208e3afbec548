#pragma once

// One row of the public gift plan list: a period that can be given, with its
// price in minor units of its currency.
//
// JSON form: "period" (text), "amount_minor" (signed 64-bit integer),
// "currency" (text); all required, all written.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

class GiftPlan {
 public:
  static constexpr std::string_view path = "/v1/gifts/plans";
  // The rail word of plans bought through the app's store.
  static constexpr std::string_view storeRail = "store";

  GiftPlan(std::string period, std::int64_t amountMinor, std::string currency)
      : period_(std::move(period)), amountMinor_(amountMinor), currency_(std::move(currency)) {}

  const std::string& period() const { return period_; }
  std::int64_t amountMinor() const { return amountMinor_; }
  const std::string& currency() const { return currency_; }

  friend bool operator==(const GiftPlan&, const GiftPlan&) = default;

 private:
  std::string period_;
  std::int64_t amountMinor_;
  std::string currency_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<GiftPlan> {
  static GiftPlan decode(const Decoder& d);
  static Value encode(const GiftPlan& plan, const Encoder& e);
};

}  // namespace vesk::platform::json
