#pragma once

// The billing SKU a paywall period is bought under, among the account's
// billing plans.

#include <optional>
#include <string>
#include <vector>

#include "VeskKit/account/billing/PaywallPeriod.hpp"
#include "VeskKit/account/document/BillingPlan.hpp"

namespace vesk {

// The SKU of the first plan, in list order, whose period word is exactly the
// period's catalogue slug ("two_year" for twoYears, never "two_years");
// nothing when no plan has it.
std::optional<std::string> sku(const std::vector<BillingPlan>& plans, PaywallPeriod period);

}  // namespace vesk
