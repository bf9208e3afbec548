#pragma once

// What the subscription screen shows, derived on every read from the
// entitlement, the plan list, the user's pick and the install channel.

#include <optional>
#include <string>
#include <vector>

#include "VeskKit/account/billing/InstallChannel.hpp"
#include "VeskKit/account/billing/PaywallCatalogue.hpp"
#include "VeskKit/account/billing/PaywallPlan.hpp"
#include "VeskKit/foundations/PaywallEntitlement.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

class PaywallPresentation {
 public:
  PaywallPresentation(PaywallEntitlement entitlement, PaywallCatalogue catalogue,
                      std::optional<std::string> selectedPlanID, InstallChannel channel)
      : entitlement_(entitlement),
        catalogue_(std::move(catalogue)),
        selectedPlanID_(std::move(selectedPlanID)),
        channel_(channel) {}

  PaywallEntitlement entitlement() const { return entitlement_; }
  const PaywallCatalogue& catalogue() const { return catalogue_; }
  // The id of the plan the user picked, if any.
  const std::optional<std::string>& selectedPlanID() const { return selectedPlanID_; }
  // Carried for the app, unchanged.
  InstallChannel channel() const { return channel_; }

  VeskStringKey titleKey() const { return VeskStringKey::dt_paywall_headline_onboarding; }
  VeskStringKey ctaKey() const { return VeskStringKey::paywall_cta; }
  VeskStringKey restoreKey() const { return VeskStringKey::billing_row_restore_purchases; }
  bool showsRestore() const { return true; }
  bool showsCardRequiredDisclosure() const { return false; }

  // Under the plan list: nothing while loading, "paywall_plans_unavailable"
  // when the list could not be loaded, "paywall_plans_empty" for a loaded
  // empty list, nothing for a loaded list with plans.
  std::optional<VeskStringKey> catalogueMessageKey() const;
  // True exactly when the list is unavailable.
  bool showsRetry() const;
  // The loaded list unchanged; empty while loading or unavailable.
  const std::vector<PaywallPlan>& plans() const;
  // The picked plan (the first whose id equals the selection exactly); else
  // the first plan of the longest term in the order twoYears, yearly,
  // monthly, plans without a period skipped; else the first plan; nothing
  // for an empty list.
  std::optional<PaywallPlan> activePlan() const;

  friend bool operator==(const PaywallPresentation&, const PaywallPresentation&) = default;

 private:
  PaywallEntitlement entitlement_;
  PaywallCatalogue catalogue_;
  std::optional<std::string> selectedPlanID_;
  InstallChannel channel_;
};

}  // namespace vesk
