#pragma once

// What the account layer adds to the paywall entitlement, which lives in the
// foundations because the widget snapshot carries it too.

#include <vector>

#include "VeskKit/foundations/AllCases.hpp"
#include "VeskKit/foundations/PaywallEntitlement.hpp"

namespace vesk {

// True only for none: the account has no active subscription.
bool requiresSubscription(PaywallEntitlement entitlement);

// unknown, none, subscribed.
template <>
std::vector<PaywallEntitlement> everyCase<PaywallEntitlement>();

}  // namespace vesk
