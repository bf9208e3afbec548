#include "VeskKit/account/billing/GiftReportFailure.hpp"

namespace vesk {

template <>
std::vector<GiftReportFailure> allCases<GiftReportFailure>() {
  return {GiftReportFailure::authenticationRequired,
          GiftReportFailure::providerNotRegistered,
          GiftReportFailure::notYourPurchase,
          GiftReportFailure::purchaseNotValid,
          GiftReportFailure::rejected,
          GiftReportFailure::verificationUnavailable,
          GiftReportFailure::serverError,
          GiftReportFailure::transportFailure};
}

}  // namespace vesk
