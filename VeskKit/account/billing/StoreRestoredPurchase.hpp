#pragma once

// A purchase the store delivers again because its transaction is not
// finished yet.

#include <string>

namespace vesk {

class StoreRestoredPurchase {
 public:
  StoreRestoredPurchase(std::string productID, std::string purchaseToken)
      : productID_(std::move(productID)), purchaseToken_(std::move(purchaseToken)) {}

  const std::string& productID() const { return productID_; }
  const std::string& purchaseToken() const { return purchaseToken_; }

  friend bool operator==(const StoreRestoredPurchase&, const StoreRestoredPurchase&) = default;

 private:
  std::string productID_;
  std::string purchaseToken_;
};

}  // namespace vesk
