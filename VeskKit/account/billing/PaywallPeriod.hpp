#pragma once

// The subscription terms the paywall offers, longest last.

#include <cstdint>
#include <string_view>
#include <vector>

#include "VeskKit/foundations/AllCases.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

enum class PaywallPeriod : std::uint8_t { monthly, yearly, twoYears };

// monthly, yearly, twoYears.
template <>
std::vector<PaywallPeriod> allCases<PaywallPeriod>();

// The plan's name on the paywall: "paywall_plan_monthly_title", ...
VeskStringKey titleKey(PaywallPeriod period);
// The term's name: "dt_paywall_plan_1mo", "dt_paywall_plan_1yr",
// "dt_paywall_plan_2yr".
VeskStringKey termTitleKey(PaywallPeriod period);
// The control plane's period word of its billing plans: "monthly", "yearly",
// "two_year" (not "two_years").
std::string_view catalogueSlug(PaywallPeriod period);

}  // namespace vesk
