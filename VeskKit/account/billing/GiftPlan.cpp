#include "VeskKit/account/billing/GiftPlan.hpp"

namespace vesk::platform::json {

GiftPlan Coding<GiftPlan>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  std::string period = c.decode<std::string>("period");
  const auto amountMinor = c.decode<std::int64_t>("amount_minor");
  std::string currency = c.decode<std::string>("currency");
  return GiftPlan(std::move(period), amountMinor, std::move(currency));
}

Value Coding<GiftPlan>::encode(const GiftPlan& plan, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("period", plan.period());
  c.encode("amount_minor", plan.amountMinor());
  c.encode("currency", plan.currency());
  return c.take();
}

}  // namespace vesk::platform::json
