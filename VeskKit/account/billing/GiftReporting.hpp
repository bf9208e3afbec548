#pragma once

// Reports a store gift purchase to the control plane. The app implements it
// over the gift purchase report call with its signed-in session; the kit's
// gift rail only calls it.
//
// The caller holds the reporter until the task report() handed out has
// ended (the rail's settlement holds its own reference for that long), so
// an implementation may count on itself while its task runs.

#include <string>

#include "VeskKit/account/billing/GiftReportFailure.hpp"
#include "VeskKit/account/billing/GiftReportOutcome.hpp"
#include "platform/core/Expected.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class GiftReporting {
 public:
  GiftReporting() = default;
  GiftReporting(const GiftReporting&) = delete;
  GiftReporting& operator=(const GiftReporting&) = delete;
  virtual ~GiftReporting() = default;

  // The control plane's outcome for the gift purchase, or why there is none.
  // Failures are values: nothing is thrown but what passes through
  // (platform::passesThrough: a CancellationError, a programming error). May be
  // called concurrently.
  virtual platform::Task<Expected<GiftReportOutcome, GiftReportFailure>> report(std::string productID,
                                                                                  std::string purchaseToken) = 0;
};

}  // namespace vesk
