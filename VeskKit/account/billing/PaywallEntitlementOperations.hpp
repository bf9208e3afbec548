#pragma once

// What the account layer adds to the paywall entitlement, which lives in the
// foundations because the widget snapshot carries it too.

#include <span>

#include "VeskKit/account/document/CaseLists.hpp"
#include "VeskKit/foundations/PaywallEntitlement.hpp"

namespace vesk {

// True only for none: the account has no active subscription.
bool requiresSubscription(PaywallEntitlement entitlement);

// unknown, none, subscribed.
template <>
inline std::span<const PaywallEntitlement> everyCase<PaywallEntitlement>() {
  using enum PaywallEntitlement;
  static constexpr PaywallEntitlement cases[] = {unknown, none, subscribed};
  return cases;
}

}  // namespace vesk
