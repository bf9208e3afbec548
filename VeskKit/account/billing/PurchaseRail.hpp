#pragma once

// Settles a store subscription purchase: reports it first, and finishes the
// store transaction only once the control plane has taken it (applied,
// replayed or ignored). Every failure, and an answer still processing or not
// understood, leaves the transaction unfinished, so the store delivers it
// again and it is settled then.
//
// The rail keeps no state: settling a token again reports it again (the
// control plane answers "replay" for one it has applied). Any number of
// settlements may run at once; the reporter takes care of its own
// concurrency.
//
// The rail may be let go at any time: a settlement holds its reporter and
// its finisher, never the rail, so it runs to its end as said below whether
// the rail went before it started, while it reports or while it finishes.

#include <functional>
#include <memory>
#include <string>

#include "VeskKit/account/billing/PurchaseReporting.hpp"
#include "VeskKit/account/billing/PurchaseSettlement.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class PurchaseRail {
 public:
  // Finishes the store transaction being settled.
  using Finisher = std::function<platform::Task<void>()>;

  // `reporter` is never null.
  explicit PurchaseRail(std::shared_ptr<PurchaseReporting> reporter);

  const std::shared_ptr<PurchaseReporting>& reporter() const { return reporter_; }

  // False exactly when the reporter is an UnwiredPurchaseReporting.
  bool reporterIsWired() const;

  // Reports the token unchanged and gives the settlement; never finishes
  // anything.
  platform::Task<PurchaseSettlement> settle(std::string purchaseToken) const;

  // Reports the token, and when the answer's disposition is finish, awaits
  // `finish` once on the settling task before giving answered(outcome). The
  // finisher never runs before an answer nor on a failure. Once the answer
  // is in, cancellation is not looked at before the finisher. What passes
  // through (platform::passesThrough: a CancellationError, a programming
  // error) from the reporter or the finisher propagates; any other failure
  // of the finisher is dropped and the answered settlement given: the
  // transaction, still unfinished, settles on its next delivery.
  platform::Task<PurchaseSettlement> settle(std::string purchaseToken, Finisher finish) const;

 private:
  std::shared_ptr<PurchaseReporting> reporter_;
};

}  // namespace vesk
