#include "VeskKit/account/billing/PaywallPeriod.hpp"

namespace vesk {

VeskStringKey titleKey(PaywallPeriod period) {
  switch (period) {
    case PaywallPeriod::monthly: return VeskStringKey::paywall_plan_monthly_title;
    case PaywallPeriod::yearly: return VeskStringKey::paywall_plan_yearly_title;
    case PaywallPeriod::twoYears: return VeskStringKey::paywall_plan_two_title;
  }
  __builtin_unreachable();
}

VeskStringKey termTitleKey(PaywallPeriod period) {
  switch (period) {
    case PaywallPeriod::monthly: return VeskStringKey::dt_paywall_plan_1mo;
    case PaywallPeriod::yearly: return VeskStringKey::dt_paywall_plan_1yr;
    case PaywallPeriod::twoYears: return VeskStringKey::dt_paywall_plan_2yr;
  }
  __builtin_unreachable();
}

std::string_view catalogueSlug(PaywallPeriod period) {
  switch (period) {
    case PaywallPeriod::monthly: return "monthly";
    case PaywallPeriod::yearly: return "yearly";
    case PaywallPeriod::twoYears: return "two_year";
  }
  __builtin_unreachable();
}

}  // namespace vesk
