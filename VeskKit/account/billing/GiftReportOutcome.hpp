#pragma once

// What the control plane made of a gift purchase report: a minted code, or
// the report taken with no code yet.

#include <optional>

#include "VeskKit/account/billing/GiftCode.hpp"

namespace vesk {

class [[nodiscard]] GiftReportOutcome {
 public:
  enum class Kind { minted, pending };

  static GiftReportOutcome minted(GiftCode code) {
    GiftReportOutcome outcome(Kind::minted);
    outcome.code_ = std::move(code);
    return outcome;
  }
  static GiftReportOutcome pending() { return GiftReportOutcome(Kind::pending); }

  Kind kind() const { return kind_; }
  // The code of minted; nothing otherwise.
  const std::optional<GiftCode>& code() const { return code_; }

  friend bool operator==(const GiftReportOutcome&, const GiftReportOutcome&) = default;

 private:
  explicit GiftReportOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<GiftCode> code_;
};

}  // namespace vesk
