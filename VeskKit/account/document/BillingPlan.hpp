#pragma once

// A purchasable plan, as the plan lists return it and checkout picks it.
//
// JSON form, read strictly: "sku", "period", "currency" (text) and
// "amount_minor", "max_devices" (64-bit integers), all five required (an
// amount sent as text or with a fraction fails) and always written. The
// period word is kept as text, one of BillingPeriod's or any other.

#include <cstdint>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

// The device allowance the apps assume when they know none. No decoder puts it
// in place of a missing or zero limit.
inline constexpr std::int64_t defaultMaxDevices = 10;

class BillingPlan {
 public:
  BillingPlan(std::string sku, std::string period, std::int64_t amountMinor, std::string currency,
              std::int64_t maxDevices);

  // The plan's product identifier.
  const std::string& sku() const { return sku_; }
  // A BillingPeriod word, as sent.
  const std::string& period() const { return period_; }
  // The price in minor units of currency (999 is 9.99 of a currency with
  // two fraction digits).
  std::int64_t amountMinor() const { return amountMinor_; }
  // An ISO 4217 code, as sent.
  const std::string& currency() const { return currency_; }
  std::int64_t maxDevices() const { return maxDevices_; }

  // Member by member; texts as Unicode text.
  friend bool operator==(const BillingPlan& a, const BillingPlan& b);

 private:
  std::string sku_;
  std::string period_;
  std::int64_t amountMinor_;
  std::string currency_;
  std::int64_t maxDevices_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<BillingPlan> {
  static BillingPlan decode(const Decoder& d);
  static Value encode(const BillingPlan& plan, const Encoder& e);
};

}  // namespace vesk::platform::json
