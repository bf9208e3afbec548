#pragma once

// What a store purchase came to: completed with the product and the
// purchase token to settle, failed, pending (awaiting approval, delivered
// later) or cancelled by the user.

#include <optional>
#include <string>

#include "VeskKit/account/billing/StorePurchaseFailure.hpp"

namespace vesk {

class [[nodiscard]] StorePurchaseOutcome {
 public:
  enum class Kind { completed, failed, pending, cancelled };

  static StorePurchaseOutcome completed(std::string productID, std::string purchaseToken) {
    StorePurchaseOutcome outcome(Kind::completed);
    outcome.productID_ = std::move(productID);
    outcome.purchaseToken_ = std::move(purchaseToken);
    return outcome;
  }
  static StorePurchaseOutcome failed(StorePurchaseFailure failure) {
    StorePurchaseOutcome outcome(Kind::failed);
    outcome.failure_ = failure;
    return outcome;
  }
  static StorePurchaseOutcome pending() { return StorePurchaseOutcome(Kind::pending); }
  static StorePurchaseOutcome cancelled() { return StorePurchaseOutcome(Kind::cancelled); }

  Kind kind() const { return kind_; }
  // The payloads of completed; nothing otherwise.
  const std::optional<std::string>& productID() const { return productID_; }
  const std::optional<std::string>& purchaseToken() const { return purchaseToken_; }
  // The failure of failed; nothing otherwise.
  const std::optional<StorePurchaseFailure>& failure() const { return failure_; }

  friend bool operator==(const StorePurchaseOutcome&, const StorePurchaseOutcome&) = default;

 private:
  explicit StorePurchaseOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<std::string> productID_;
  std::optional<std::string> purchaseToken_;
  std::optional<StorePurchaseFailure> failure_;
};

}  // namespace vesk
