#include "VeskKit/account/billing/PaywallPresentation.hpp"

#include <algorithm>
#include <array>

namespace vesk {

namespace {

// Longest term first, whatever the list's order.
constexpr std::array<PaywallPeriod, 3> periodPreference = {PaywallPeriod::twoYears, PaywallPeriod::yearly,
                                                           PaywallPeriod::monthly};

}  // namespace

std::optional<VeskStringKey> PaywallPresentation::catalogueMessageKey() const {
  switch (catalogue_.kind()) {
    case PaywallCatalogue::Kind::loading: return std::nullopt;
    case PaywallCatalogue::Kind::unavailable: return VeskStringKey::paywall_plans_unavailable;
    case PaywallCatalogue::Kind::loaded:
      if (catalogue_.plans()->empty()) return VeskStringKey::paywall_plans_empty;
      return std::nullopt;
  }
  __builtin_unreachable();
}

bool PaywallPresentation::showsRetry() const { return catalogue_.kind() == PaywallCatalogue::Kind::unavailable; }

const std::vector<PaywallPlan>& PaywallPresentation::plans() const {
  static const std::vector<PaywallPlan> none;
  return catalogue_.plans() ? *catalogue_.plans() : none;
}

std::optional<PaywallPlan> PaywallPresentation::activePlan() const {
  const std::vector<PaywallPlan>& list = plans();
  if (selectedPlanID_) {
    const auto picked = std::find_if(list.begin(), list.end(),
                                     [this](const PaywallPlan& plan) { return plan.id() == *selectedPlanID_; });
    if (picked != list.end()) return *picked;
  }
  for (const PaywallPeriod period : periodPreference) {
    const auto found =
        std::find_if(list.begin(), list.end(), [period](const PaywallPlan& plan) { return plan.period() == period; });
    if (found != list.end()) return *found;
  }
  if (list.empty()) return std::nullopt;
  return list.front();
}

}  // namespace vesk
