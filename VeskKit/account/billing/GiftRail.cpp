#include "VeskKit/account/billing/GiftRail.hpp"

#include <cassert>
#include <exception>
#include <utility>

#include "platform/core/Caught.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

using Report = Expected<GiftReportOutcome, GiftReportFailure>;

// Holds its own reference to the reporter, so the rail may go away while a
// settlement runs.
platform::Task<Report> settleGift(std::shared_ptr<GiftReporting> reporter, std::string productID,
                                  std::string purchaseToken, GiftRail::Finisher finish) {
  platform::Task<Report> reporting = reporter->report(std::move(productID), std::move(purchaseToken));
  Report report = co_await std::move(reporting);
  if (report && report->kind() == GiftReportOutcome::Kind::minted) {
    // A finish that fails is dropped (a cancellation still ends the
    // settlement): the code exists, and the store delivers the unfinished
    // transaction again for the next settlement.
    (void)co_await platform::caughtStarting(finish);
  }
  co_return report;
}

}  // namespace

bool GiftRail::isGiftProduct(std::string_view productID) {
  if (productID.size() <= productIDPrefix.size() || !productID.starts_with(productIDPrefix)) return false;
  // A whole character must follow: marks right after the prefix join its
  // final "." and are no character of their own.
  return platform::text::graphemeCount(productID) > platform::text::graphemeCount(productIDPrefix);
}

GiftRail::GiftRail(std::shared_ptr<GiftReporting> reporter) : reporter_(std::move(reporter)) { assert(reporter_); }

platform::Task<Report> GiftRail::settle(std::string productID, std::string purchaseToken, Finisher finish) const {
  return settleGift(reporter_, std::move(productID), std::move(purchaseToken), std::move(finish));
}

}  // namespace vesk
