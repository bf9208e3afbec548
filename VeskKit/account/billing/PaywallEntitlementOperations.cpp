#include "VeskKit/account/billing/PaywallEntitlementOperations.hpp"

namespace vesk {

bool requiresSubscription(PaywallEntitlement entitlement) { return entitlement == PaywallEntitlement::none; }

template <>
std::vector<PaywallEntitlement> everyCase<PaywallEntitlement>() {
  return {PaywallEntitlement::unknown, PaywallEntitlement::none, PaywallEntitlement::subscribed};
}

}  // namespace vesk
