#pragma once

// The subscription terms the paywall offers, longest last.

#include <cstdint>
#include <string_view>
#include <span>

#include "VeskKit/account/document/CaseLists.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

enum class PaywallPeriod : std::uint8_t { monthly, yearly, twoYears };

template <>
inline std::span<const PaywallPeriod> allCases<PaywallPeriod>() {
  using enum PaywallPeriod;
  static constexpr PaywallPeriod cases[] = {monthly, yearly, twoYears};
  return cases;
}

// The plan's name on the paywall: "paywall_plan_monthly_title", ...
VeskStringKey titleKey(PaywallPeriod period);
// The term's name: "dt_paywall_plan_1mo", "dt_paywall_plan_1yr",
// "dt_paywall_plan_2yr".
VeskStringKey termTitleKey(PaywallPeriod period);
// The control plane's period word of its billing plans: "monthly", "yearly",
// "two_year" (not "two_years").
std::string_view catalogueSlug(PaywallPeriod period);

}  // namespace vesk
