#pragma once

// What a restore came to: the purchases the store delivered again, or a
// failure to reach the store.

#include <optional>
#include <vector>

#include "VeskKit/account/billing/StoreRestoredPurchase.hpp"

namespace vesk {

class [[nodiscard]] StoreRestoreOutcome {
 public:
  enum class Kind { completed, failed };

  static StoreRestoreOutcome completed(std::vector<StoreRestoredPurchase> purchases) {
    StoreRestoreOutcome outcome(Kind::completed);
    outcome.purchases_ = std::move(purchases);
    return outcome;
  }
  static StoreRestoreOutcome failed() { return StoreRestoreOutcome(Kind::failed); }

  Kind kind() const { return kind_; }
  // The purchases of completed; nothing otherwise.
  const std::optional<std::vector<StoreRestoredPurchase>>& purchases() const { return purchases_; }

  friend bool operator==(const StoreRestoreOutcome&, const StoreRestoreOutcome&) = default;

 private:
  explicit StoreRestoreOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<std::vector<StoreRestoredPurchase>> purchases_;
};

}  // namespace vesk
