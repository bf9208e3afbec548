/*
 * Pins down the rules shared by the rooms: how text is padded to a wanted line height, which font
 * face a style gets, and how a widget's state picks its status text and arc. The padding is
 * checked twice, first as plain arithmetic on given metrics and then through a laid-out tree with
 * the bundle's fonts, so that the numbers and their use in the text view have to agree.
 */
#include "VeskWidgets/RoomConventions.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/LanguageOverride.hpp"
#include "VeskWidgets/RoomText.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk {
namespace {

using platform::drawtest::bundleFonts;

TEST(RoomLineHeightPadding, WorkedExamples) {
  // L 18, A 12.4, E −3.1, D 15.5.
  const RoomLineHeightPadding first = roomLineHeightPadding(18, 12.4, -3.1, 15.5);
  // The spacing is L − D, 18 − 15.5 = 2.5. The bottom padding is what the top leaves of that same
  // amount, 2.5 − 0.6 = 1.9.
  EXPECT_DOUBLE_EQ(first.lineSpacing, 2.5);
  EXPECT_DOUBLE_EQ(first.top, 0.6);
  EXPECT_DOUBLE_EQ(first.bottom, 1.9);
  EXPECT_EQ(first.top + first.bottom, 2.5) << "the paddings add up to exactly L − D";

  // The rounded ascender of 12.5 is 13: halves round away from zero.
  const RoomLineHeightPadding half = roomLineHeightPadding(18, 12.5, -3.1, 15.5);
  EXPECT_EQ(half.top, 1.5);
  EXPECT_EQ(half.bottom, 1.0);
  EXPECT_EQ(half.lineSpacing, 2.5);

  // A descender of −2.5 rounds to 3 as well (away from zero on the negated value).
  EXPECT_EQ(roomLineHeightPadding(18, 13, -2.5, 15.5).top, 1);
}

TEST(RoomLineHeightPadding, FaceLineHeightAboveAndBelowTheTextsLineHeight) {
  struct Case {
    double defaultLineHeight;
    double lineSpacing;
    double paddingSum;
  };
  // A face taller than the wanted line, 19 against 18, would need a spacing of −1. The spacing
  // stops at 0, but the paddings still add up to −1 so that a single line comes out right.
  for (const Case c : {Case{16, 2, 2}, Case{19, 0, -1}, Case{18, 0, 0}}) {
    const RoomLineHeightPadding p = roomLineHeightPadding(18, 12.4, -3.1, c.defaultLineHeight);
    EXPECT_EQ(p.lineSpacing, c.lineSpacing) << c.defaultLineHeight;
    EXPECT_DOUBLE_EQ(p.top + p.bottom, c.paddingSum) << c.defaultLineHeight;
  }
  // top stays the glyph placement; a negative extra is all taken from the bottom.
  EXPECT_DOUBLE_EQ(roomLineHeightPadding(18, 12.4, -3.1, 19).bottom, -1 - 0.6);
}

TEST(RoomLineHeightPadding, OneLineTextTakesExactlyTheLineHeightInEveryRoomStyle) {
  // A single line has no use for line spacing, so its height is D + (L − D) = L. Each style
  // therefore has to give its own line height, whatever the face's metrics are.
  const RoomTextStyle styles[] = {
      {platform::FontWeight::regular, 13, "footnote", 18},  {platform::FontWeight::semibold, 13, "footnote", 18},
      {platform::FontWeight::semibold, 15, "subhead", 20},  {platform::FontWeight::semibold, 11, "eyebrow", 14},
  };
  for (const RoomTextStyle& style : styles) {
    // The proposal of 300 is wide enough to keep the word on one line; a wrap would add a second
    // line to the height.
    const auto tree = platform::LayoutTree::make(roomTextView("Falkenstein", style, bundleFonts()),
                                                 platform::ProposedSize{300.0, 300.0}, bundleFonts());
    EXPECT_NEAR(tree.size().height, style.lineHeight, 1e-9) << style.size;
  }
}

TEST(RoomLineHeightPadding, TwoLinesAddTheLineSpacingOnce) {
  const RoomTextStyle style{platform::FontWeight::semibold, 15, "subhead", 20};
  const auto metrics = bundleFonts().metrics(roomTextFont(style));
  // Makes sure the measurements below belong to the named face and not to a system fallback.
  EXPECT_EQ(metrics.face, "GolosText-SemiBold");
  const RoomLineHeightPadding pad = roomLineHeightPadding(20, metrics);
  // The explicit line break gives two lines whatever the width of the words.
  const auto tree = platform::LayoutTree::make(roomTextView("Not\nprotected", style, bundleFonts()),
                                               platform::ProposedSize{300.0, 300.0}, bundleFonts());
  // When the face's line height D is at most 20, this is 2D + (20 − D) + (20 − D) = 40, twice the
  // wanted line height.
  EXPECT_NEAR(tree.size().height, 2 * metrics.lineHeight + pad.lineSpacing + pad.top + pad.bottom, 1e-9);
}

TEST(RoomText, FontNamesTheFaceAndFallsBackToTheSystemFaceOfTheSameWeight) {
  // A missing face is measured (and drawn) as the system face of the
  // element's own weight, not of the weight the face's name ends in.
  using platform::FontWeight;
  // Several weights share a face, such as heavy and black on Bold, so the weight can't be
  // recovered from the face's name. It has to be carried in the font as given.
  const std::pair<FontWeight, const char*> cases[] = {
      {FontWeight::light, "GolosText-Regular"},   {FontWeight::regular, "GolosText-Regular"},
      {FontWeight::semibold, "GolosText-SemiBold"}, {FontWeight::heavy, "GolosText-Bold"},
      {FontWeight::black, "GolosText-Bold"},
  };
  for (const auto& [weight, face] : cases) {
    const platform::Font font = roomTextFont({weight, 13, "footnote", 18});
    EXPECT_EQ(font.postScriptName, face);
    EXPECT_EQ(font.size, 13);
    EXPECT_EQ(font.weight, weight) << face;
    EXPECT_EQ(font.design, platform::FontDesign::standard);
  }
}

TEST(RoomBuilderRules, StatusKeyFromTheHeadline) {
  // Paused and signed out have no status text of their own here and share the one for
  // disconnected.
  const std::pair<VeskStringKey, VeskStringKey> cases[] = {
      {VeskStringKey::dt_home_status_connected, VeskStringKey::connect_status_connected},
      {VeskStringKey::dt_home_status_connecting, VeskStringKey::connect_status_connecting},
      {VeskStringKey::dt_home_status_disconnected, VeskStringKey::connect_status_not_protected_yet},
      {VeskStringKey::widget_status_signed_out, VeskStringKey::connect_status_not_protected_yet},
      {VeskStringKey::dt_home_status_paused, VeskStringKey::connect_status_not_protected_yet},
  };
  for (const auto& [headline, key] : cases) EXPECT_EQ(roomStatusKey(headline), key) << rawValue(headline);
}

TEST(RoomBuilderRules, SignedOutAndArc) {
  WidgetSnapshot snapshot;
  snapshot.signedIn = true;
  // Reconnecting keeps the arc, while a first connection attempt doesn't show it yet.
  snapshot.status = TunnelStateKind::reconnecting;
  EXPECT_FALSE(roomIsSignedOut(WidgetPresentation::resolve(snapshot)));
  EXPECT_TRUE(roomShowsArc(WidgetPresentation::resolve(snapshot)));
  snapshot.status = TunnelStateKind::connecting;
  EXPECT_FALSE(roomShowsArc(WidgetPresentation::resolve(snapshot)));
  // Being signed out outranks the tunnel's state: even a connected snapshot counts as signed out
  // and loses its arc. The same snapshot is changed step by step, so each check depends on the
  // assignments before it.
  snapshot.signedIn = false;
  snapshot.status = TunnelStateKind::connected;
  EXPECT_TRUE(roomIsSignedOut(WidgetPresentation::resolve(snapshot)));
  EXPECT_FALSE(roomShowsArc(WidgetPresentation::resolve(snapshot)));
}

TEST(RoomText, OverrideIsShownVerbatimElseTheKeysText) {
  // The bundle is dereferenced without a check, so the override has to supply one by the time this
  // runs.
  const platform::Bundle& language = *LanguageOverride::shared()->bundle();
  EXPECT_EQ(roomElementText(std::string("widget_cta_sign_in"), VeskStringKey::widget_status_signed_out, language),
            "widget_cta_sign_in")
      << "an override is never looked up as a key";
  // The expected text comes from the same bundle, which keeps the test independent of the language
  // in use.
  EXPECT_EQ(roomElementText(std::nullopt, VeskStringKey::widget_cta_sign_in, language),
            localized(VeskStringKey::widget_cta_sign_in, language));
}

}  // namespace
}  // namespace vesk
