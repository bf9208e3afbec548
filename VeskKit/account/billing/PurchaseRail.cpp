#include "VeskKit/account/billing/PurchaseRail.hpp"

#include <cassert>
#include <exception>
#include <utility>

#include "VeskKit/account/billing/UnwiredPurchaseReporting.hpp"
#include "platform/core/Caught.hpp"

namespace vesk {

namespace {

using Report = Expected<PurchaseReportOutcome, PurchaseReportFailure>;

// The rail's settlements hold their own reference to the reporter, so a rail
// may go away while one of its settlements runs.
platform::Task<PurchaseSettlement> settleOnly(std::shared_ptr<PurchaseReporting> reporter, std::string token) {
  platform::Task<Report> reporting = reporter->report(std::move(token));
  const Report report = co_await std::move(reporting);
  if (!report) co_return PurchaseSettlement::unsettled(report.error());
  co_return PurchaseSettlement::answered(*report);
}

platform::Task<PurchaseSettlement> settleAndFinish(std::shared_ptr<PurchaseReporting> reporter, std::string token,
                                                   PurchaseRail::Finisher finish) {
  platform::Task<Report> reporting = reporter->report(std::move(token));
  const Report report = co_await std::move(reporting);
  if (!report) co_return PurchaseSettlement::unsettled(report.error());
  if (disposition(*report) == TransactionDisposition::finish) {
    // A finish that fails is dropped (a cancellation still ends the
    // settlement): the control plane has the purchase, and the store
    // delivers the unfinished transaction again for the next settlement.
    (void)co_await platform::caughtStarting(finish);
  }
  co_return PurchaseSettlement::answered(*report);
}

}  // namespace

PurchaseRail::PurchaseRail(std::shared_ptr<PurchaseReporting> reporter) : reporter_(std::move(reporter)) {
  assert(reporter_);
}

bool PurchaseRail::reporterIsWired() const {
  return dynamic_cast<const UnwiredPurchaseReporting*>(reporter_.get()) == nullptr;
}

platform::Task<PurchaseSettlement> PurchaseRail::settle(std::string purchaseToken) const {
  return settleOnly(reporter_, std::move(purchaseToken));
}

platform::Task<PurchaseSettlement> PurchaseRail::settle(std::string purchaseToken, Finisher finish) const {
  return settleAndFinish(reporter_, std::move(purchaseToken), std::move(finish));
}

}  // namespace vesk
