#pragma once

// The state of the paywall's plan list: loaded (in the order to show),
// still loading, or unavailable because it could not be loaded.

#include <optional>
#include <vector>

#include "VeskKit/account/billing/PaywallPlan.hpp"

namespace vesk {

class PaywallCatalogue {
 public:
  enum class Kind { loaded, loading, unavailable };

  static PaywallCatalogue loaded(std::vector<PaywallPlan> plans) {
    PaywallCatalogue catalogue(Kind::loaded);
    catalogue.plans_ = std::move(plans);
    return catalogue;
  }
  static PaywallCatalogue loading() { return PaywallCatalogue(Kind::loading); }
  static PaywallCatalogue unavailable() { return PaywallCatalogue(Kind::unavailable); }

  Kind kind() const { return kind_; }
  // The list of loaded; nothing otherwise.
  const std::optional<std::vector<PaywallPlan>>& plans() const { return plans_; }

  // Loaded lists compare element by element.
  friend bool operator==(const PaywallCatalogue&, const PaywallCatalogue&) = default;

 private:
  explicit PaywallCatalogue(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<std::vector<PaywallPlan>> plans_;
};

}  // namespace vesk
