#include "VeskKit/account/billing/PurchaseReportOutcome.hpp"

namespace vesk {

TransactionDisposition disposition(PurchaseReportOutcome outcome) {
  switch (outcome) {
    case PurchaseReportOutcome::applied:
    case PurchaseReportOutcome::replayed:
    case PurchaseReportOutcome::ignored: return TransactionDisposition::finish;
    case PurchaseReportOutcome::processing:
    case PurchaseReportOutcome::unrecognised: return TransactionDisposition::keepPending;
  }
  __builtin_unreachable();
}

bool entitlementExists(PurchaseReportOutcome outcome) {
  return outcome == PurchaseReportOutcome::applied || outcome == PurchaseReportOutcome::replayed;
}

}  // namespace vesk
