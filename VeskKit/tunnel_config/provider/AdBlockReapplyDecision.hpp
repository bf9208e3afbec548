#pragma once

// Whether the ad-block setting must be applied again to the running tunnel:
// only when a tunnel is connected, the active value is known and the wanted
// one differs from it.

#include <optional>

#include "VeskKit/foundations/TunnelStateKind.hpp"

namespace vesk {

struct AdBlockFingerprint {
  bool adBlockEnabled;

  friend bool operator==(const AdBlockFingerprint&, const AdBlockFingerprint&) = default;
};

enum class AdBlockReapplySkip { noLiveTunnel, noActiveSnapshot, alreadyApplied };

class AdBlockReapplyDecision {
 public:
  static AdBlockReapplyDecision skip(AdBlockReapplySkip reason) { return AdBlockReapplyDecision(reason); }
  static AdBlockReapplyDecision reApply() { return AdBlockReapplyDecision(std::nullopt); }

  bool isReApply() const { return !skipReason_; }
  // Why nothing is to be done; nothing for reApply.
  std::optional<AdBlockReapplySkip> skipReason() const { return skipReason_; }

  friend bool operator==(const AdBlockReapplyDecision&, const AdBlockReapplyDecision&) = default;

 private:
  explicit AdBlockReapplyDecision(std::optional<AdBlockReapplySkip> reason) : skipReason_(reason) {}

  std::optional<AdBlockReapplySkip> skipReason_;
};

// First match wins: a tunnel that is not connected (reconnecting included)
// skips with noLiveTunnel; no active value skips with noActiveSnapshot; equal
// values skip with alreadyApplied; otherwise reApply.
AdBlockReapplyDecision decideAdBlockReapply(AdBlockFingerprint desired, std::optional<AdBlockFingerprint> active,
                                            TunnelStateKind tunnelState);

}  // namespace vesk
