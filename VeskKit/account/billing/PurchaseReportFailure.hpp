#pragma once

// Why a purchase report gave no answer the purchase can be settled on. The
// store transaction stays unfinished for every one of them.

#include <cstdint>
#include <span>

#include "VeskKit/account/document/CaseLists.hpp"

namespace vesk {

enum class [[nodiscard]] PurchaseReportFailure : std::uint8_t {
  // A signed-in session is wanted (401).
  authenticationRequired,
  // The provider word is unknown to the control plane (404).
  providerNotRegistered,
  // The purchase token was refused (400), or the body could not be written.
  rejected,
  // The purchase cannot be verified now (503).
  verificationUnavailable,
  // Any other status, or a success answer that does not decode.
  serverError,
  // The request could not be made or answered.
  transportFailure,
  // The app has no real reporter.
  notWired,
};

template <>
inline std::span<const PurchaseReportFailure> allCases<PurchaseReportFailure>() {
  using enum PurchaseReportFailure;
  static constexpr PurchaseReportFailure cases[] = {authenticationRequired, providerNotRegistered, rejected,
                                                    verificationUnavailable, serverError, transportFailure, notWired};
  return cases;
}

}  // namespace vesk
