#pragma once

// The app's store, which the app implements over the platform's store. The
// kit never calls it: the app buys through it and hands each completed or
// restored purchase to a rail, with a finisher that calls finish().
//
// A store transaction stays unfinished until finish() is called for its
// token; until then the store delivers it again (restore() gives it, as the
// platform's store does at every launch). That is what keeps a purchase the
// control plane has not taken from being lost.
//
// The store must outlive every task it hands out: the app awaits each with
// the store held, a finisher that calls finish() included.

#include <string>

#include "VeskKit/account/billing/StorePurchaseOutcome.hpp"
#include "VeskKit/account/billing/StoreRestoreOutcome.hpp"
#include "platform/core/Task.hpp"
#include "platform/core/UUID.hpp"

namespace vesk {

class StorePurchasing {
 public:
  StorePurchasing() = default;
  StorePurchasing(const StorePurchasing&) = delete;
  StorePurchasing& operator=(const StorePurchasing&) = delete;
  virtual ~StorePurchasing() = default;

  // Buys `productID` for the account the checkout's reference names (the
  // reference goes with the purchase to the store). A completed purchase is
  // left unfinished.
  virtual platform::Task<StorePurchaseOutcome> purchase(std::string productID, platform::UUID accountRef) = 0;

  // Every purchase whose transaction is not finished yet, delivered again.
  virtual platform::Task<StoreRestoreOutcome> restore() = 0;

  // Finishes the transaction of `purchaseToken`; it is not delivered again.
  // Finishing one already finished does nothing.
  virtual platform::Task<void> finish(std::string purchaseToken) = 0;
};

}  // namespace vesk
