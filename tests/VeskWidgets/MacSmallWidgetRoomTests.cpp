/*
 * Checks the small room from its data to its pixels. Widget presentations first go through
 * MacSmallWidgetRoomView::props, and the resulting props are compared field by field or as a
 * whole. The same props then feed MacSmallWidgetRoomLayout, whose body is laid out by the room
 * fixture, so that frames and colours can be looked up by element id. The last tests render the
 * room to a bitmap to read one pixel, and lay the view out in a space wider than the room.
 * Expected coordinates are in points, measured from the room's top left corner, with an inset of
 * 14 on each side.
 */
#include <gtest/gtest.h>

#include "VeskWidgets/MacSmallWidgetRoomLayout.hpp"
#include "VeskWidgets/MacSmallWidgetRoomView.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "platform/core/Text.hpp"
#include "platform/draw/Renderer.hpp"
#include "tests/VeskWidgets/RoomFixture.hpp"

namespace vesk {
namespace {

using platform::Color;
using platform::Rect;
using platform::View;
using roomtest::collect;
using roomtest::Collected;
using roomtest::expectFrame;
using roomtest::presentation;

// The accent travels inside RoomSettings, passed to body, while collect keeps its default
// environment. Tests that don't look at the accent can leave it at blue.
Collected collectSmall(const MacSmallWidgetRoomProps& props, VeskAccent accent = VeskAccent::blue) {
  return collect(MacSmallWidgetRoomLayout(props).body(platform::drawtest::bundleFonts(), RoomSettings{accent}), macSmallRoomSize);
}

TEST(MacSmallWidgetRoomProps, SignedOut) {
  const auto props = MacSmallWidgetRoomView::props(roomtest::signedOut());
  // Starts from the default props and sets only what signing out changes. Since the whole struct
  // is compared, a signed-in field that strays from its default fails here too.
  MacSmallWidgetRoomProps expected;
  expected.wSignedOut = true;
  expected.wStatusKey = VeskStringKey::connect_status_not_protected_yet;
  expected.showSignedOutWordmark = true;
  expected.showSignedOutWordmarkGlyph = true;
  EXPECT_EQ(props, expected);
}

TEST(MacSmallWidgetRoomProps, SignedInPlaceAndStatus) {
  struct Case {
    const char* name;
    WidgetPresentation p;
    bool arc;
    VeskStringKey status;
    std::string flag;
    std::optional<std::string> city;
    bool showFlag, showCity;
  };
  // Place and status vary independently. A flag needs a country code and a city needs a city name,
  // so either can show without the other. The code is lower-cased as a whole with its subdivision
  // kept, as in GB-SCT to gb-sct, and no code gives an empty flag string.
  const Case cases[] = {
      {"connected", roomtest::falkenstein(), true, VeskStringKey::connect_status_connected, "de", "Falkenstein", true,
       true},
      {"connecting", presentation(true, TunnelStateKind::connecting, "Falkenstein", "DE"), false,
       VeskStringKey::connect_status_connecting, "de", "Falkenstein", true, true},
      {"disconnected, no place", presentation(true, TunnelStateKind::disconnected), false,
       VeskStringKey::connect_status_not_protected_yet, "", std::nullopt, false, false},
      {"city only", presentation(true, TunnelStateKind::connected, "Falkenstein"), true,
       VeskStringKey::connect_status_connected, "", "Falkenstein", false, true},
      {"code only", presentation(true, TunnelStateKind::connected, std::nullopt, "GB-SCT"), true,
       VeskStringKey::connect_status_connected, "gb-sct", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    const auto props = MacSmallWidgetRoomView::props(c.p);
    EXPECT_TRUE(props.wSignedIn && !props.wSignedOut) << c.name;
    EXPECT_EQ(props.wArc, c.arc) << c.name;
    EXPECT_EQ(props.wStatusKey, c.status) << c.name;
    EXPECT_EQ(props.wRegionFlag, c.flag) << c.name;
    EXPECT_EQ(props.wCity, c.city) << c.name;
    EXPECT_EQ(props.showRegionFlag, c.showFlag) << c.name;
    EXPECT_EQ(props.showRegionCity, c.showCity) << c.name;
    // These show flags hold in each signed-in case, even while connecting. Whether the arc is
    // really drawn is settled by wArc, so showStatusArc alone doesn't put it on screen.
    EXPECT_TRUE(props.showHeaderWordmark && props.showHeaderWordmarkGlyph && props.showStatusArc) << c.name;
    EXPECT_FALSE(props.showSignedOutWordmark || props.showSignedOutWordmarkGlyph) << c.name;
    // The text overrides stay unset when props come from a presentation, which leaves the layout
    // to take its words from the string keys.
    EXPECT_FALSE(props.wStatus || props.wSignedOutText || props.wSignIn) << c.name;
  }
}

// Both id lists serve as absence checks for the opposite state. The signed-in list also gives the
// expected element count, so an element added to that state has to be listed here.
const char* const kSignedOutIds[] = {"macSmall.signedOut.wordmark", "macSmall.signedOut.label",
                                     "macSmall.signedOut.cta"};
const char* const kSignedInIds[] = {"macSmall.header.wordmark", "macSmall.status.arc",  "macSmall.status.label",
                                    "macSmall.region.row",      "macSmall.region.flag", "macSmall.region.city"};

TEST(MacSmallWidgetRoomLayout, SignedOutShowsOnlyTheCentredSignedOutGroup) {
  const Collected c = collectSmall(MacSmallWidgetRoomView::props(roomtest::signedOut()), VeskAccent::pink);
  for (const char* id : kSignedInIds) EXPECT_FALSE(c.has(id)) << id;
  // With exactly three frames and the three lookups below, no further tagged element can slip in
  // unnoticed. The assertion stops the test early, before frames.at could throw on a missing id.
  ASSERT_EQ(c.frames.size(), 3u);
  const Rect wordmark = c.frames.at("macSmall.signedOut.wordmark");
  const Rect label = c.frames.at("macSmall.signedOut.label");
  const Rect cta = c.frames.at("macSmall.signedOut.cta");
  EXPECT_NEAR(wordmark.width(), 107.33, 1e-6);
  EXPECT_NEAR(wordmark.height(), 12, 1e-6);
  EXPECT_NEAR(cta.height(), 30, 1e-6);
  // 79 is the middle of a room 158 wide.
  for (const Rect& r : {wordmark, label, cta}) EXPECT_NEAR(r.midX(), 79, 1e-6);
  EXPECT_NEAR(label.origin.y, wordmark.maxY() + 10, 1e-6);
  EXPECT_NEAR(cta.origin.y, label.maxY() + 10, 1e-6);
  // The content area runs from 14 to 144, which is 158 less the lower inset. Equal gaps above the
  // wordmark and below the button mean that the group as a whole is centred, whatever height the
  // label takes.
  EXPECT_NEAR(wordmark.origin.y - 14, 144 - cta.maxY(), 1e-6) << "centred between the paddings";
  EXPECT_LE(label.width(), 130 + 1e-6) << "broken at 130 points";
  EXPECT_GT(label.height(), 18) << "the signed-out text takes two lines at 130 points";

  EXPECT_EQ(c.foreground.at("macSmall.signedOut.wordmark"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macSmall.signedOut.label"), RoomPalette::fg2());
  EXPECT_EQ(c.foreground.at("macSmall.signedOut.cta"), Color::white());
}

TEST(MacSmallWidgetRoomLayout, SignedInConnectedWithFalkenstein) {
  const Collected c = collectSmall(MacSmallWidgetRoomView::props(roomtest::falkenstein()), VeskAccent::teal);
  for (const char* id : kSignedOutIds) EXPECT_FALSE(c.has(id)) << id;
  // The count and the lookups below, which name each of the signed-in ids, together prove that the
  // set is complete and holds nothing else.
  EXPECT_EQ(c.frames.size(), std::size(kSignedInIds));

  // The width is 158 less both insets, 130. The header ends at y 34, where the space for the
  // status group begins.
  expectFrame(c, "macSmall.header.wordmark", Rect(14, 14, 130, 20));
  // The region row ends 14 above the bottom; the status group fills the
  // height between header and row and centres arc (16), 4, label (20).
  expectFrame(c, "macSmall.region.row", Rect(14, 126, 130, 18));
  // The flag is 14 high in a row of 18, so centring it adds (18 - 14) / 2 = 2 to the row's 126.
  expectFrame(c, "macSmall.region.flag", Rect(14, 128, 14, 14));
  const Rect city = c.frames.at("macSmall.region.city");
  // 14 for the inset, 14 for the flag and a gap of 6 make 34.
  EXPECT_NEAR(city.origin.x, 34, 1e-6);
  EXPECT_NEAR(city.origin.y, 126, 1e-6);
  EXPECT_NEAR(city.height(), 18, 1e-6);
  // The space from 34 to 126 is 92 high and the group takes 16 + 4 + 20 = 40. Half of the
  // remaining 52 puts the arc at y 60 and the label, 20 further down, at y 80.
  const double statusTop = 34 + (92 - 40) / 2.0;
  expectFrame(c, "macSmall.status.arc", Rect(14, statusTop, 62, 16));
  const Rect label = c.frames.at("macSmall.status.label");
  EXPECT_NEAR(label.origin.x, 14, 1e-6);
  EXPECT_NEAR(label.origin.y, statusTop + 20, 1e-6);
  EXPECT_NEAR(label.height(), 20, 1e-6);

  EXPECT_EQ(c.foreground.at("macSmall.header.wordmark"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macSmall.status.arc"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macSmall.status.label"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macSmall.region.city"), RoomPalette::fg2());
  // The row and the flag are tagged for their frames only and report no foreground colour.
  EXPECT_FALSE(c.foreground.count("macSmall.region.row"));
  EXPECT_FALSE(c.foreground.count("macSmall.region.flag"));
  EXPECT_TRUE(c.background.empty());
}

TEST(MacSmallWidgetRoomLayout, ElementsFollowTheirConditions) {
  const Collected connecting = collectSmall(
      MacSmallWidgetRoomView::props(presentation(true, TunnelStateKind::connecting, "Falkenstein", "DE")));
  // Connecting has its label but no arc, although showStatusArc is true, because wArc is false.
  EXPECT_FALSE(connecting.has("macSmall.status.arc"));
  EXPECT_TRUE(connecting.has("macSmall.status.label"));

  // No place: the row is present but empty, so the status group is centred
  // between the header and a zero-height row.
  const Collected empty =
      collectSmall(MacSmallWidgetRoomView::props(presentation(true, TunnelStateKind::disconnected)));
  EXPECT_FALSE(empty.has("macSmall.region.flag"));
  EXPECT_FALSE(empty.has("macSmall.region.city"));
  expectFrame(empty, "macSmall.region.row", Rect(14, 144, 130, 0));
  // The space is now 144 - 34 = 110. Without an arc the group is just the label, with no gap of 4
  // left behind, so it starts at 34 + 45 = 79.
  EXPECT_NEAR(empty.frames.at("macSmall.status.label").origin.y, 34 + (110 - 20) / 2.0, 1e-6);

  const Collected cityOnly =
      collectSmall(MacSmallWidgetRoomView::props(presentation(true, TunnelStateKind::connected, "Falkenstein")));
  EXPECT_FALSE(cityOnly.has("macSmall.region.flag"));
  // Without a flag its gap goes too, so the city moves from x 34 to the inset.
  EXPECT_NEAR(cityOnly.frames.at("macSmall.region.city").origin.x, 14, 1e-6);

  const Collected codeOnly = collectSmall(
      MacSmallWidgetRoomView::props(presentation(true, TunnelStateKind::connected, std::nullopt, "DE")));
  // With no city line to hold it at 18, the row shrinks to the flag's 14. Its lower edge stays at
  // 144, which puts the flag at 130 and not at 128.
  expectFrame(codeOnly, "macSmall.region.flag", Rect(14, 130, 14, 14));
  EXPECT_FALSE(codeOnly.has("macSmall.region.city"));

  // An absent city with the city shown falls back to the preview key.
  auto props = MacSmallWidgetRoomView::props(roomtest::falkenstein());
  // Only the value is cleared; showRegionCity stays true, a combination that the props builder
  // doesn't give in the cases above.
  props.wCity.reset();
  EXPECT_TRUE(collectSmall(props).has("macSmall.region.city"));
}

TEST(MacSmallWidgetRoomLayout, LongStatusWrapsInsteadOfTruncating) {
  auto props = MacSmallWidgetRoomView::props(roomtest::falkenstein());
  // An override takes the place of the key's text, which gives a status longer than the 130 points
  // available. A height above the single line's 20 shows that it wrapped.
  props.wStatus = "Protected through a very long tunnel name";
  const Collected c = collectSmall(props);
  const Rect label = c.frames.at("macSmall.status.label");
  EXPECT_LE(label.width(), 130 + 1e-6);
  EXPECT_GT(label.height(), 20 + 1e-6);
}

// A city of any length wraps in the region row, but the room hands the
// typesetter no more of it than its lines can show.
TEST(MacSmallWidgetRoomLayout, AHugeCityLaysOutOnlyWhatItsLinesCanShow) {
  // One string has no place to break and the other is nearly all spaces, since replace swaps four
  // characters for four and keeps the length at 32000. Both start with the same four letters,
  // which the loop uses to recognise the city.
  for (const std::string& city : {std::string(32000, 'a'), std::string(32000, ' ').replace(0, 4, "aaaa")}) {
    auto props = MacSmallWidgetRoomView::props(roomtest::falkenstein());
    props.wCity = city;
    std::size_t cityLayouts = 0;
    for (const std::string& text : roomtest::laidOutTexts(
             MacSmallWidgetRoomLayout(props).body(platform::drawtest::bundleFonts(), RoomSettings{VeskAccent::blue}),
             macSmallRoomSize)) {
      // rfind with position 0 is a prefix test. It passes over the room's other texts, such as the
      // status label.
      if (text.rfind("aaaa", 0) != 0) continue;
      ++cityLayouts;
      EXPECT_LE(platform::text::graphemeCount(text), platform::maxLaidOutGraphemes);
    }
    // Without this count the test would pass with nothing checked if the city were not laid out at
    // all.
    EXPECT_GT(cityLayouts, 0u);
  }
}

// The pixel halfway between the prompt capsule's left end and its text.
platform::Pixel promptFill(VeskAccent accent, platform::Appearance appearance) {
  // One view serves both steps: it is laid out to find the capsule, then rendered to read its
  // colour.
  const View room = MacSmallWidgetRoomLayout(MacSmallWidgetRoomView::props(roomtest::signedOut()))
                        .body(platform::drawtest::bundleFonts(), RoomSettings{accent});
  const Rect cta = collect(room, macSmallRoomSize).frames.at("macSmall.signedOut.cta");
  // This proposal has to agree with macSmallRoomSize, or the frame found above would point at the
  // wrong place in the bitmap.
  const auto tree = platform::LayoutTree::make(room, platform::ProposedSize{158.0, 158.0},
                                               platform::drawtest::bundleFonts());
  const auto bitmap = platform::render(tree, {appearance, 2});
  // The bitmap has two pixels per point, so both coordinates are doubled after the offset of 10
  // points is added.
  return bitmap.pixel(static_cast<int>((cta.minX() + 10) * 2), static_cast<int>(cta.midY() * 2));
}

// The alpha of 255 makes the comparison demand an opaque fill as well as the right colour.
platform::Pixel pixelOf(const VeskTokens::VeskColor& token) { return {token.r, token.g, token.b, 255}; }

TEST(MacSmallWidgetRoomLayout, PromptCapsuleIsTheAccentFill) {
  using platform::Appearance;
  // Pink uses the same token in both appearances, whereas blue follows the appearance. Testing
  // both accents in both modes tells the two rules apart.
  EXPECT_EQ(promptFill(VeskAccent::pink, Appearance::light), pixelOf(VeskTokens::Dark::accentPinkFill));
  EXPECT_EQ(promptFill(VeskAccent::pink, Appearance::dark), pixelOf(VeskTokens::Dark::accentPinkFill));
  EXPECT_EQ(promptFill(VeskAccent::blue, Appearance::light), pixelOf(VeskTokens::Light::argon));
  EXPECT_EQ(promptFill(VeskAccent::blue, Appearance::dark), pixelOf(VeskTokens::Dark::argon));
}

TEST(MacSmallWidgetRoomView, KeepsItsProportionsInAWideSpace) {
  // The height limits the scale: 316 / 158 = 2, while the width would allow about 2.5. The card is
  // then 316 wide, leaving (400 - 316) / 2 = 42 on each side, and the header's 14, 130 and 20
  // double to 28, 260 and 40.
  const Collected c =
      collect(MacSmallWidgetRoomView(roomtest::falkenstein()).body(), {400, 316});
  // Scale 2, centred horizontally: the card spans x 42 to 358.
  expectFrame(c, "macSmall.header.wordmark", Rect(42 + 28, 28, 260, 40));
}

}  // namespace
}  // namespace vesk
