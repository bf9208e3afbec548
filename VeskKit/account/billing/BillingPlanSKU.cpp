#include "VeskKit/account/billing/BillingPlanSKU.hpp"

namespace vesk {

std::optional<std::string> sku(const std::vector<BillingPlan>& plans, PaywallPeriod period) {
  const std::string_view slug = catalogueSlug(period);
  for (const BillingPlan& plan : plans) {
    if (plan.period() == slug) return plan.sku();
  }
  return std::nullopt;
}

}  // namespace vesk
