#include "VeskKit/account/billing/PurchaseReportFailure.hpp"

namespace vesk {

template <>
std::vector<PurchaseReportFailure> allCases<PurchaseReportFailure>() {
  return {PurchaseReportFailure::authenticationRequired, PurchaseReportFailure::providerNotRegistered,
          PurchaseReportFailure::rejected,               PurchaseReportFailure::verificationUnavailable,
          PurchaseReportFailure::serverError,            PurchaseReportFailure::transportFailure,
          PurchaseReportFailure::notWired};
}

}  // namespace vesk
