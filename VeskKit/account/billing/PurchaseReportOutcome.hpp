#pragma once

// What the control plane answered to a purchase report.
//
//   case          reply word     disposition   entitlementExists
//   applied       "ok"           finish        true
//   replayed      "replay"       finish        true
//   processing    "processing"   keepPending   false
//   ignored       "ignored"      finish        false
//   unrecognised  any other      keepPending   false

#include <cstdint>
#include <span>

#include "VeskKit/account/billing/TransactionDisposition.hpp"
#include "VeskKit/account/document/CaseLists.hpp"

namespace vesk {

enum class [[nodiscard]] PurchaseReportOutcome : std::uint8_t { applied, replayed, processing, ignored, unrecognised };

template <>
inline std::span<const PurchaseReportOutcome> allCases<PurchaseReportOutcome>() {
  using enum PurchaseReportOutcome;
  static constexpr PurchaseReportOutcome cases[] = {applied, replayed, processing, ignored, unrecognised};
  return cases;
}

TransactionDisposition disposition(PurchaseReportOutcome outcome);
bool entitlementExists(PurchaseReportOutcome outcome);

}  // namespace vesk
