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
#include <vector>

#include "VeskKit/account/billing/TransactionDisposition.hpp"
#include "VeskKit/foundations/AllCases.hpp"

namespace vesk {

enum class PurchaseReportOutcome : std::uint8_t { applied, replayed, processing, ignored, unrecognised };

// applied, replayed, processing, ignored, unrecognised.
template <>
std::vector<PurchaseReportOutcome> allCases<PurchaseReportOutcome>();

TransactionDisposition disposition(PurchaseReportOutcome outcome);
bool entitlementExists(PurchaseReportOutcome outcome);

}  // namespace vesk
