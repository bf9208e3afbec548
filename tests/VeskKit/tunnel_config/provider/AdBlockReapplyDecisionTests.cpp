/*
 * Runs a table of desired setting, active setting and tunnel state through the decision whether to
 * reapply ad blocking, then checks how decisions compare. The rules are ordered: the tunnel must
 * be connected, an active value must be known, and it must differ from the desired one. Only then
 * is the answer to reapply.
 */
#include "VeskKit/tunnel_config/provider/AdBlockReapplyDecision.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const AdBlockFingerprint on{true};
const AdBlockFingerprint off{false};

TEST(AdBlockReapplyDecision, FirstMatchingRuleWins) {
  using Skip = AdBlockReapplySkip;
  using Decision = AdBlockReapplyDecision;
  // `active` is empty when no applied value is known, which is not the same as known to be off.
  struct Case {
    AdBlockFingerprint desired;
    std::optional<AdBlockFingerprint> active;
    TunnelStateKind state;
    Decision expected;
  };
  // The row with no active value while reconnecting meets two skip rules and must report
  // `noLiveTunnel`, which fixes their order. The last two rows show that a difference counts in
  // both directions, on to off as well as off to on.
  const Case cases[] = {
      {on, off, TunnelStateKind::disconnected, Decision::skip(Skip::noLiveTunnel)},
      {on, off, TunnelStateKind::connecting, Decision::skip(Skip::noLiveTunnel)},
      {on, off, TunnelStateKind::reconnecting, Decision::skip(Skip::noLiveTunnel)},
      {on, off, TunnelStateKind::disconnecting, Decision::skip(Skip::noLiveTunnel)},
      {on, off, TunnelStateKind::failed, Decision::skip(Skip::noLiveTunnel)},
      {on, std::nullopt, TunnelStateKind::reconnecting, Decision::skip(Skip::noLiveTunnel)},
      {on, std::nullopt, TunnelStateKind::connected, Decision::skip(Skip::noActiveSnapshot)},
      {off, std::nullopt, TunnelStateKind::connected, Decision::skip(Skip::noActiveSnapshot)},
      {on, on, TunnelStateKind::connected, Decision::skip(Skip::alreadyApplied)},
      {off, off, TunnelStateKind::connected, Decision::skip(Skip::alreadyApplied)},
      {on, off, TunnelStateKind::connected, Decision::reApply()},
      {off, on, TunnelStateKind::connected, Decision::reApply()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideAdBlockReapply(c.desired, c.active, c.state), c.expected)
        << rawValue(c.state) << " desired=" << c.desired.adBlockEnabled
        << " active=" << (c.active ? std::to_string(c.active->adBlockEnabled) : "none");
  }
}

TEST(AdBlockReapplyDecision, EqualityIsByCaseAndReason) {
  using Decision = AdBlockReapplyDecision;
  EXPECT_EQ(Decision::reApply(), Decision::reApply());
  EXPECT_EQ(Decision::skip(AdBlockReapplySkip::alreadyApplied), Decision::skip(AdBlockReapplySkip::alreadyApplied));
  // Two skips with different reasons are unequal; the table above relies on this to tell one skip
  // rule from another.
  EXPECT_NE(Decision::skip(AdBlockReapplySkip::alreadyApplied), Decision::skip(AdBlockReapplySkip::noLiveTunnel));
  EXPECT_NE(Decision::skip(AdBlockReapplySkip::noActiveSnapshot), Decision::reApply());
  EXPECT_TRUE(Decision::reApply().isReApply());
  EXPECT_EQ(Decision::skip(AdBlockReapplySkip::noLiveTunnel).skipReason(), AdBlockReapplySkip::noLiveTunnel);
}

}  // namespace
}  // namespace vesk
