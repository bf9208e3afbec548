#include "VeskKit/account/billing/PaywallEntitlementOperations.hpp"

namespace vesk {

bool requiresSubscription(PaywallEntitlement entitlement) { return entitlement == PaywallEntitlement::none; }

}  // namespace vesk
