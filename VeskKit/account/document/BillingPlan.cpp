#include "VeskKit/account/document/BillingPlan.hpp"

#include <utility>

#include "VeskKit/account/document/ViewEquality.hpp"

namespace vesk {

BillingPlan::BillingPlan(std::string sku, std::string period, std::int64_t amountMinor, std::string currency,
                         std::int64_t maxDevices)
    : sku_(std::move(sku)),
      period_(std::move(period)),
      amountMinor_(amountMinor),
      currency_(std::move(currency)),
      maxDevices_(maxDevices) {}

bool operator==(const BillingPlan& a, const BillingPlan& b) {
  using views::sameText;
  return sameText(a.sku_, b.sku_) && sameText(a.period_, b.period_) && a.amountMinor_ == b.amountMinor_ &&
         sameText(a.currency_, b.currency_) && a.maxDevices_ == b.maxDevices_;
}

}  // namespace vesk

namespace vesk::platform::json {

BillingPlan Coding<BillingPlan>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  auto sku = k.decode<std::string>("sku");
  auto period = k.decode<std::string>("period");
  const auto amountMinor = k.decode<std::int64_t>("amount_minor");
  auto currency = k.decode<std::string>("currency");
  const auto maxDevices = k.decode<std::int64_t>("max_devices");
  return BillingPlan(std::move(sku), std::move(period), amountMinor, std::move(currency), maxDevices);
}

Value Coding<BillingPlan>::encode(const BillingPlan& plan, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("sku", plan.sku());
  k.encode("period", plan.period());
  k.encode("amount_minor", plan.amountMinor());
  k.encode("currency", plan.currency());
  k.encode("max_devices", plan.maxDevices());
  return k.take();
}

}  // namespace vesk::platform::json
