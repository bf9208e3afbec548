#pragma once

// Reports a store purchase to the control plane. The app implements it over
// the purchase report call with its signed-in session; the kit's rail only
// calls it.
//
// The caller holds the reporter until the task report() handed out has
// ended (the rail's settlement holds its own reference for that long), so
// an implementation may count on itself while its task runs.

#include <string>

#include "VeskKit/account/billing/PurchaseReportFailure.hpp"
#include "VeskKit/account/billing/PurchaseReportOutcome.hpp"
#include "platform/core/Expected.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class PurchaseReporting {
 public:
  PurchaseReporting() = default;
  PurchaseReporting(const PurchaseReporting&) = delete;
  PurchaseReporting& operator=(const PurchaseReporting&) = delete;
  virtual ~PurchaseReporting() = default;

  // The control plane's outcome for the purchase, or why there is none.
  // Failures are values: nothing is thrown but what passes through
  // (platform::passesThrough: a CancellationError, a programming error). May be
  // called concurrently, for different tokens and for the same one.
  virtual platform::Task<Expected<PurchaseReportOutcome, PurchaseReportFailure>> report(std::string purchaseToken) = 0;
};

}  // namespace vesk
