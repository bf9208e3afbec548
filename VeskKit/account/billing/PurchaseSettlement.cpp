#include "VeskKit/account/billing/PurchaseSettlement.hpp"

namespace vesk {

TransactionDisposition PurchaseSettlement::disposition() const {
  return outcome_ ? vesk::disposition(*outcome_) : TransactionDisposition::keepPending;
}

bool PurchaseSettlement::entitlementExists() const { return outcome_ && vesk::entitlementExists(*outcome_); }

}  // namespace vesk
