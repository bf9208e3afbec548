#pragma once

// The reporter of an app that has none: every purchase fails with notWired
// at once, without any input or output, so no transaction is ever finished.
// It may be let go at any time: its task touches nothing of it.

#include "VeskKit/account/billing/PurchaseReporting.hpp"

namespace vesk {

class UnwiredPurchaseReporting final : public PurchaseReporting {
 public:
  platform::Task<Expected<PurchaseReportOutcome, PurchaseReportFailure>> report(std::string purchaseToken) override;
};

}  // namespace vesk
