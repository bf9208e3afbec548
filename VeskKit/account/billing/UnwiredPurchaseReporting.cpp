#include "VeskKit/account/billing/UnwiredPurchaseReporting.hpp"

namespace vesk {

platform::Task<Expected<PurchaseReportOutcome, PurchaseReportFailure>> UnwiredPurchaseReporting::report(
    std::string /*purchaseToken*/) {
  co_return Unexpected{PurchaseReportFailure::notWired};
}

}  // namespace vesk
