#pragma once

// How a purchase report ended: answered with the control plane's outcome,
// or unsettled by a failure (the store transaction stays unfinished).

#include <optional>

#include "VeskKit/account/billing/PurchaseReportFailure.hpp"
#include "VeskKit/account/billing/PurchaseReportOutcome.hpp"
#include "VeskKit/account/billing/TransactionDisposition.hpp"

namespace vesk {

class [[nodiscard]] PurchaseSettlement {
 public:
  enum class Kind { answered, unsettled };

  static PurchaseSettlement answered(PurchaseReportOutcome outcome) {
    PurchaseSettlement settlement(Kind::answered);
    settlement.outcome_ = outcome;
    return settlement;
  }
  static PurchaseSettlement unsettled(PurchaseReportFailure failure) {
    PurchaseSettlement settlement(Kind::unsettled);
    settlement.failure_ = failure;
    return settlement;
  }

  Kind kind() const { return kind_; }
  // The outcome of answered; nothing otherwise.
  const std::optional<PurchaseReportOutcome>& outcome() const { return outcome_; }
  // The failure of unsettled; nothing otherwise.
  const std::optional<PurchaseReportFailure>& failure() const { return failure_; }

  // The answered outcome's disposition; keepPending when unsettled.
  TransactionDisposition disposition() const;
  // True only when answered applied or replayed.
  bool entitlementExists() const;

  friend bool operator==(const PurchaseSettlement&, const PurchaseSettlement&) = default;

 private:
  explicit PurchaseSettlement(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<PurchaseReportOutcome> outcome_;
  std::optional<PurchaseReportFailure> failure_;
};

}  // namespace vesk
