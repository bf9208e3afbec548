#pragma once

// Settles a store gift purchase: reports it, and finishes the store
// transaction only once a code has been minted. A pending answer and every
// failure leave the transaction unfinished for the store to deliver again.
// The rail keeps no state and adds no lock.
//
// The rail may be let go at any time: a settlement holds its reporter and
// its finisher, never the rail, so it runs to its end as said below whether
// the rail went before it started, while it reports or while it finishes.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "VeskKit/account/billing/GiftReporting.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class GiftRail {
 public:
  // Finishes the store transaction being settled.
  using Finisher = std::function<platform::Task<void>()>;

  // What every gift product id begins with.
  static constexpr std::string_view productIDPrefix = "app.vesk.gift.";

  // True when `productID` begins with the prefix (exactly, letter case
  // included) and has at least one more character: a whole user-perceived
  // character, not only marks that join the prefix's final ".".
  static bool isGiftProduct(std::string_view productID);

  // `reporter` is never null.
  explicit GiftRail(std::shared_ptr<GiftReporting> reporter);

  const std::shared_ptr<GiftReporting>& reporter() const { return reporter_; }

  // Reports both values unchanged; when the result is minted, awaits
  // `finish` once on the settling task. Gives the reporter's result
  // unchanged. Once the answer is in, cancellation is not looked at before
  // the finisher. What passes through (platform::passesThrough: a
  // CancellationError, a programming error) from the reporter or the
  // finisher propagates; any other failure of the finisher is dropped and
  // the result still given: the transaction, still unfinished, settles on
  // its next delivery.
  platform::Task<Expected<GiftReportOutcome, GiftReportFailure>> settle(std::string productID,
                                                                         std::string purchaseToken,
                                                                         Finisher finish) const;

 private:
  std::shared_ptr<GiftReporting> reporter_;
};

}  // namespace vesk
