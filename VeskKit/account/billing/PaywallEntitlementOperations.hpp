#pragma once

// What the account layer adds to the paywall entitlement, which lives in the
// foundations because the widget snapshot carries it too.

#include <span>

#include "VeskKit/account/document/CaseLists.hpp"
#include "VeskKit/account/document/MeResponse.hpp"
#include "VeskKit/foundations/PaywallEntitlement.hpp"

namespace vesk {

// From the account document: subscribed when it has a subscription whose
// active flag is set, none otherwise (never unknown). Nothing else of the
// subscription counts.
PaywallEntitlement paywallEntitlement(const MeResponse& me);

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
