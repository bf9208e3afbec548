#pragma once

// Why a gift purchase report gave no code. The store transaction stays
// unfinished for every one of them.

#include <cstdint>
#include <span>

#include "VeskKit/account/document/CaseLists.hpp"

namespace vesk {

enum class [[nodiscard]] GiftReportFailure : std::uint8_t {
  // A signed-in session is wanted (401).
  authenticationRequired,
  // The provider word is unknown to the control plane (404).
  providerNotRegistered,
  // The purchase belongs to another account (403).
  notYourPurchase,
  // The purchase is not valid for a gift (409).
  purchaseNotValid,
  // The report was refused (400), or its body could not be written.
  rejected,
  // The purchase cannot be verified now (503).
  verificationUnavailable,
  // Any other status, or a success answer that makes no minted code.
  serverError,
  // The request could not be made or answered.
  transportFailure,
};

template <>
inline std::span<const GiftReportFailure> allCases<GiftReportFailure>() {
  using enum GiftReportFailure;
  static constexpr GiftReportFailure cases[] = {authenticationRequired, providerNotRegistered, notYourPurchase,
                                                purchaseNotValid, rejected, verificationUnavailable, serverError,
                                                transportFailure};
  return cases;
}

}  // namespace vesk
