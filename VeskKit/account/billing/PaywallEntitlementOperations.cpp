#include "VeskKit/account/billing/PaywallEntitlementOperations.hpp"

namespace vesk {

PaywallEntitlement paywallEntitlement(const MeResponse& me) {
  const std::optional<SubscriptionView>& subscription = me.subscription();
  return subscription && subscription->active() ? PaywallEntitlement::subscribed : PaywallEntitlement::none;
}

bool requiresSubscription(PaywallEntitlement entitlement) { return entitlement == PaywallEntitlement::none; }

}  // namespace vesk
