/*
 * Decides from its three arguments alone whether to apply the ad-block setting again; the first
 * check that holds gives the reason to skip.
 */
#include "VeskKit/tunnel_config/provider/AdBlockReapplyDecision.hpp"

namespace vesk {

AdBlockReapplyDecision decideAdBlockReapply(AdBlockFingerprint desired, std::optional<AdBlockFingerprint> active,
                                            TunnelStateKind tunnelState) {
  if (tunnelState != TunnelStateKind::connected) return AdBlockReapplyDecision::skip(AdBlockReapplySkip::noLiveTunnel);
  if (!active) return AdBlockReapplyDecision::skip(AdBlockReapplySkip::noActiveSnapshot);
  // Must stay below the !active check, since dereferencing an empty optional is undefined.
  if (desired == *active) return AdBlockReapplyDecision::skip(AdBlockReapplySkip::alreadyApplied);
  return AdBlockReapplyDecision::reApply();
}

}  // namespace vesk
