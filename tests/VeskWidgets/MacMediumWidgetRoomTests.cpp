/*
 * Tests the medium Mac widget room in the two steps it is built from.
 * MacMediumWidgetRoomView::props turns a presentation and settings into plain values, and
 * MacMediumWidgetRoomLayout turns those values into a tree that is laid out at the room size. The
 * collected result maps element ids to frames, colours and glyphs, which the layout tests compare
 * with positions worked out by hand. Further tests feed in awkward city names, a top inset and
 * text overrides, and the last one scales the whole card.
 */
#include <gtest/gtest.h>

#include "VeskWidgets/Glyph.hpp"
#include "VeskWidgets/MacMediumWidgetRoomLayout.hpp"
#include "VeskWidgets/MacMediumWidgetRoomView.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "platform/core/Text.hpp"
#include "tests/VeskWidgets/RoomFixture.hpp"

namespace vesk {
namespace {

using platform::Color;
using platform::FontWeight;
using platform::Rect;
using roomtest::collect;
using roomtest::Collected;
using roomtest::expectFrame;
using roomtest::presentation;

// Looked up the way the room looks it up, so the expectations do not depend on the wording of the
// string.
std::string fastestText() { return localized(VeskStringKey::widget_chip_fastest, RoomSettings{}.bundle()); }

// The accent here reaches only the layout. Row colours are already resolved in the props, so a
// test that uses another accent has to pass it in both places.
Collected collectMedium(const MacMediumWidgetRoomProps& props, VeskAccent accent = VeskAccent::blue) {
  return collect(MacMediumWidgetRoomLayout(props).body(platform::drawtest::bundleFonts(), RoomSettings{accent}), macMediumRoomSize);
}

// The signed-out state shows one group and hides the other, so each flag of the signed-in group is
// checked as well.
TEST(MacMediumWidgetRoomProps, SignedOut) {
  const auto props = MacMediumWidgetRoomView::props(roomtest::signedOut(), RoomSettings{VeskAccent::teal});
  EXPECT_EQ(props.insetTop, 0);
  EXPECT_FALSE(props.wSignedIn);
  EXPECT_FALSE(props.wArc);
  EXPECT_EQ(props.wStatusKey, VeskStringKey::connect_status_not_protected_yet);
  EXPECT_TRUE(props.wMedRows.empty());
  EXPECT_TRUE(props.wSignedOut);
  EXPECT_TRUE(props.showSignedOutWordmark && props.showSignedOutWordmarkGlyph);
  // Asserting that the whole "or" is false requires each flag in it to be false; the "and" above
  // requires each to be true.
  EXPECT_FALSE(props.showHeaderWordmark || props.showHeaderWordmarkGlyph || props.showStatusArc ||
               props.showStatusArc2);
  EXPECT_FALSE(props.showFavEyebrow || props.showFavRow || props.showWMedRowsGroup);
  // These are the text overrides. Left unset, they let the layout take its texts from the string
  // keys.
  EXPECT_FALSE(props.wStatus || props.wEyebrow || props.wSignedOutText || props.wSignIn);
}

// With a city, the list holds the fastest row first and the city second, and while connected the
// city row is the one marked current.
TEST(MacMediumWidgetRoomProps, ConnectedWithCityMarksTheCityRowCurrent) {
  const auto props = MacMediumWidgetRoomView::props(roomtest::falkenstein(), RoomSettings{VeskAccent::teal});
  EXPECT_TRUE(props.wSignedIn && props.wArc && !props.wSignedOut);
  EXPECT_EQ(props.wStatusKey, VeskStringKey::connect_status_connected);
  EXPECT_TRUE(props.showHeaderWordmark && props.showHeaderWordmarkGlyph && props.showStatusArc &&
              props.showStatusArc2 && props.showFavEyebrow && props.showFavRow && props.showWMedRowsGroup);
  ASSERT_EQ(props.wMedRows.size(), 2u);

  // Only fields that differ from the defaults are set. Comparing whole rows then also checks the
  // untouched ones, such as the fastest row having no flag.
  MacMediumWidgetRoomProps::WMedRowsRow fastest;
  fastest.bolt = true;
  fastest.weight = FontWeight::regular;
  fastest.color = RoomPalette::fg();
  fastest.city = fastestText();
  fastest.key = VeskStringKey::widget_chip_fastest;
  EXPECT_EQ(props.wMedRows[0], fastest);

  MacMediumWidgetRoomProps::WMedRowsRow city;
  city.weight = FontWeight::semibold;
  city.color = RoomPalette::accentFill(VeskAccent::teal);
  city.city = "Falkenstein";
  // The city row carries the same key as the fastest row; the text that tells them apart is in the
  // city field.
  city.key = VeskStringKey::widget_chip_fastest;
  city.flag = "de";
  city.hasFlag = true;
  EXPECT_EQ(props.wMedRows[1], city);
}

// A row is current only while the tunnel is connected: the city row if there is a city, else the
// fastest row. Current means semibold in the accent colour, other rows are regular in the
// foreground colour.
TEST(MacMediumWidgetRoomProps, CurrentRowAndStatusFollowTheState) {
  const auto noCity = MacMediumWidgetRoomView::props(presentation(true, TunnelStateKind::connected), RoomSettings{VeskAccent::pink});
  ASSERT_EQ(noCity.wMedRows.size(), 1u);
  EXPECT_EQ(noCity.wMedRows[0].weight, FontWeight::semibold) << "the fastest row is current without a city";
  EXPECT_EQ(noCity.wMedRows[0].color, RoomPalette::accentFill(VeskAccent::pink));

  const auto off =
      MacMediumWidgetRoomView::props(presentation(true, TunnelStateKind::disconnected, "Falkenstein", "DE"),
                                     RoomSettings{VeskAccent::pink});
  ASSERT_EQ(off.wMedRows.size(), 2u);
  EXPECT_FALSE(off.wArc);
  EXPECT_EQ(off.wStatusKey, VeskStringKey::connect_status_not_protected_yet);
  // While disconnected neither row is current, even though a city is chosen.
  for (const auto& row : off.wMedRows) {
    EXPECT_EQ(row.weight, FontWeight::regular);
    EXPECT_EQ(row.color, RoomPalette::fg());
    EXPECT_EQ(row.key, VeskStringKey::widget_chip_fastest);
  }

  // Connecting has a status text of its own but, like disconnected, no arc.
  const auto connecting =
      MacMediumWidgetRoomView::props(presentation(true, TunnelStateKind::connecting, "Falkenstein"), RoomSettings{VeskAccent::pink});
  EXPECT_FALSE(connecting.wArc);
  EXPECT_EQ(connecting.wStatusKey, VeskStringKey::connect_status_connecting);
  EXPECT_FALSE(connecting.wMedRows[1].hasFlag) << "a city without a code has no flag";
  EXPECT_EQ(connecting.wMedRows[1].flag, "");
}

// The arguments are base id, row count and row index. The index is appended only when there is
// more than one row, so counts of 0 and 1 both give the plain id.
TEST(MacMediumWidgetRoomLayout, IndexedIds) {
  EXPECT_EQ(MacMediumWidgetRoomLayout::indexedId("macMedium.fav.row", 0, 0), "macMedium.fav.row");
  EXPECT_EQ(MacMediumWidgetRoomLayout::indexedId("macMedium.fav.row", 1, 0), "macMedium.fav.row");
  EXPECT_EQ(MacMediumWidgetRoomLayout::indexedId("macMedium.fav.row", 2, 1), "macMedium.fav.row[1]");
  EXPECT_EQ(MacMediumWidgetRoomLayout::indexedId("macMedium.fav.row", 12, 10), "macMedium.fav.row[10]");
}

const char* const kSignedOutIds[] = {"macMedium.signedOut.wordmark", "macMedium.signedOut.label",
                                     "macMedium.signedOut.cta"};
// Written for two rows, hence the indexed row and city ids. Bolt and flag occur once each and stay
// plain. The list must be complete, because its length is compared with the number of collected
// frames.
const char* const kSignedInIds[] = {"macMedium.header.wordmark", "macMedium.status.arc",     "macMedium.status.label",
                                    "macMedium.fav.divider",     "macMedium.fav.eyebrow",    "macMedium.fav.row[0]",
                                    "macMedium.fav.row[1]",      "macMedium.fav.city[0]",    "macMedium.fav.city[1]",
                                    "macMedium.fav.bolt",        "macMedium.fav.flag"};

TEST(MacMediumWidgetRoomLayout, SignedOutShowsOnlyTheCentredSignedOutGroup) {
  const Collected c = collectMedium(MacMediumWidgetRoomView::props(roomtest::signedOut(), RoomSettings{VeskAccent::blue}));
  for (const char* id : kSignedInIds) EXPECT_FALSE(c.has(id)) << id;
  // A list with fewer than two rows would use these plain ids, which the signed-in list does not
  // contain.
  for (const char* id : {"macMedium.fav.row", "macMedium.fav.city"}) EXPECT_FALSE(c.has(id)) << id;
  ASSERT_EQ(c.frames.size(), 3u);

  // Wordmark 12, label 18, prompt 18 + 12, spaced 10: 80 high, centred in
  // the 130 points inside the 14-point paddings.
  const double top = 14 + (130 - 80) / 2.0;
  // The group starts at y 39, which is 14 + 25. Across, the wordmark is centred in the 310 points
  // between the paddings, so its left edge is at 115.335.
  expectFrame(c, "macMedium.signedOut.wordmark", Rect(14 + (310 - 107.33) / 2, top, 107.33, 12));
  const Rect label = c.frames.at("macMedium.signedOut.label");
  // The label follows the wordmark's 12 points and a gap of 10, hence 22. The prompt comes another
  // 18 + 10 lower, hence 50.
  EXPECT_NEAR(label.origin.y, top + 22, 1e-6);
  EXPECT_NEAR(label.height(), 18, 1e-6);
  // The text width depends on font and wording, so the centre is checked and not the left edge: 14
  // + 310 / 2 = 169.
  EXPECT_NEAR(label.midX(), 169, 1e-6);
  const Rect cta = c.frames.at("macMedium.signedOut.cta");
  EXPECT_NEAR(cta.origin.y, top + 50, 1e-6);
  EXPECT_NEAR(cta.height(), 30, 1e-6);
  EXPECT_NEAR(cta.midX(), 169, 1e-6);
  EXPECT_GT(cta.width(), 32);

  EXPECT_EQ(c.foreground.at("macMedium.signedOut.wordmark"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macMedium.signedOut.label"), RoomPalette::fg2());
  EXPECT_EQ(c.foreground.at("macMedium.signedOut.cta"), Color::white());
  EXPECT_TRUE(c.background.empty());
}

// Works through the full signed-in card with two rows, from which ids exist to where each frame
// lies and which colour it takes.
TEST(MacMediumWidgetRoomLayout, SignedInConnectedWithFalkenstein) {
  const Collected c = collectMedium(MacMediumWidgetRoomView::props(roomtest::falkenstein(), RoomSettings{VeskAccent::teal}),
                                    VeskAccent::teal);
  for (const char* id : kSignedOutIds) EXPECT_FALSE(c.has(id)) << id;
  for (const char* id : kSignedInIds) EXPECT_TRUE(c.has(id)) << id;
  // With two rows the plain row and city ids must be gone, while bolt and flag must not gain an
  // index.
  for (const char* id : {"macMedium.fav.row", "macMedium.fav.city", "macMedium.fav.bolt[0]", "macMedium.fav.flag[0]",
                         "macMedium.fav.flag[1]"}) {
    EXPECT_FALSE(c.has(id)) << id;
  }
  // Together with the checks above, an equal count means that no unlisted element was laid out.
  EXPECT_EQ(c.frames.size(), std::size(kSignedInIds));

  // Header band 20 high below the 14-point padding; body 112 high above the
  // 12-point bottom padding: 124 | 0.5 (16 above and below) | 185.5.
  expectFrame(c, "macMedium.header.wordmark", Rect(14, 14, 310, 20));
  // The divider's x is 14 + 124 = 138. The body starts at 34, and 16 points of space above and
  // below leave 80 of its 112 points from y 50.
  expectFrame(c, "macMedium.fav.divider", Rect(138, 50, 0.5, 80));
  // Status column: arc 16, spacing 4, label 20, centred in 112 within 112 wide.
  expectFrame(c, "macMedium.status.arc", Rect(14 + (112 - 62) / 2.0, 34 + 36, 62, 16));
  const Rect label = c.frames.at("macMedium.status.label");
  EXPECT_NEAR(label.origin.y, 90, 1e-6);
  EXPECT_NEAR(label.height(), 20, 1e-6);
  EXPECT_NEAR(label.midX(), 14 + 56, 1e-6);
  // Favourites column: 14 after the divider, 171.5 wide; eyebrow 14, rows
  // 4 + 2 × 20, centred in 112.
  const double favX = 138.5 + 14;
  // The column is 14 + 4 + 2 × 20 = 58 high, which leaves 27 above it and puts its top at y 61.
  const double favTop = 34 + (112 - 58) / 2.0;
  expectFrame(c, "macMedium.fav.eyebrow", Rect(favX, favTop, 171.5, 14));
  expectFrame(c, "macMedium.fav.row[0]", Rect(favX, favTop + 18, 171.5, 20));
  expectFrame(c, "macMedium.fav.row[1]", Rect(favX, favTop + 38, 171.5, 20));
  // A 14-point icon centred in a 20-point row sits 3 points below the row's top: 18 + 3 = 21, and
  // 38 + 3 = 41 for the flag.
  expectFrame(c, "macMedium.fav.bolt", Rect(favX, favTop + 21, 14, 14));
  expectFrame(c, "macMedium.fav.flag", Rect(favX, favTop + 41, 14, 14));
  const Rect fastest = c.frames.at("macMedium.fav.city[0]");
  // The text begins 20 points in, after the 14-point icon and a gap of 6. Its 18-point line sits 1
  // point below the row's top.
  EXPECT_NEAR(fastest.origin.x, favX + 20, 1e-6);
  EXPECT_NEAR(fastest.origin.y, favTop + 19, 1e-6);
  EXPECT_NEAR(fastest.height(), 18, 1e-6);
  const Rect city = c.frames.at("macMedium.fav.city[1]");
  EXPECT_NEAR(city.origin.x, favX + 20, 1e-6);
  EXPECT_NEAR(city.origin.y, favTop + 39, 1e-6);

  EXPECT_EQ(c.foreground.at("macMedium.header.wordmark"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macMedium.status.arc"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macMedium.status.label"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macMedium.fav.eyebrow"), RoomPalette::fg3());
  EXPECT_EQ(c.foreground.at("macMedium.fav.bolt"), RoomPalette::fg2());
  EXPECT_EQ(c.foreground.at("macMedium.fav.city[0]"), RoomPalette::fg());
  EXPECT_EQ(c.foreground.at("macMedium.fav.city[1]"), RoomPalette::accentFill(VeskAccent::teal));
  // These elements report a frame but no foreground colour, so a colour recorded for one of them
  // is a change in what the room draws.
  for (const char* frameOnly : {"macMedium.fav.divider", "macMedium.fav.row[0]", "macMedium.fav.row[1]",
                                "macMedium.fav.flag"}) {
    EXPECT_FALSE(c.foreground.count(frameOnly)) << frameOnly;
  }
  EXPECT_TRUE(c.background.empty());

  ASSERT_TRUE(c.glyphs.count("macMedium.fav.bolt"));
  EXPECT_EQ(c.glyphs.at("macMedium.fav.bolt"), Glyph::bolt());
}

// Covers the id rule through the real layout: one row gives plain ids, two rows give indexed ones,
// whether or not the city has a flag.
TEST(MacMediumWidgetRoomLayout, OneRowKeepsPlainIdsAndACityWithoutCodeHasNoFlag) {
  const Collected one =
      collectMedium(MacMediumWidgetRoomView::props(presentation(true, TunnelStateKind::connected), RoomSettings{VeskAccent::blue}));
  for (const char* id : {"macMedium.fav.row", "macMedium.fav.city", "macMedium.fav.bolt"}) {
    EXPECT_TRUE(one.has(id)) << id;
  }
  EXPECT_FALSE(one.has("macMedium.fav.row[0]"));
  // The only row is the fastest one, and it is current because the tunnel is connected without a
  // city.
  EXPECT_EQ(one.foreground.at("macMedium.fav.city"), RoomPalette::accentFill(VeskAccent::blue));

  const Collected noCode = collectMedium(
      MacMediumWidgetRoomView::props(presentation(true, TunnelStateKind::connected, "Falkenstein"), RoomSettings{VeskAccent::blue}));
  EXPECT_FALSE(noCode.has("macMedium.fav.flag"));
  EXPECT_FALSE(noCode.has("macMedium.fav.flag[0]"));
  // Without a flag neither the icon's width nor its gap is reserved, so the text does not start 20
  // points in.
  EXPECT_NEAR(noCode.frames.at("macMedium.fav.city[1]").origin.x, noCode.frames.at("macMedium.fav.row[1]").origin.x,
              1e-6)
      << "the text starts at the row's leading edge";
}

// The name contains spaces, so it could wrap. An unchanged line height shows that it stays on one
// line, and the right edge shows that it does not push past the row.
TEST(MacMediumWidgetRoomLayout, LongCityStaysOnOneLineInsideItsRow) {
  const Collected c = collectMedium(MacMediumWidgetRoomView::props(
      presentation(true, TunnelStateKind::connected, "Llanfairpwllgwyngyll gogerychwyrndrobwll llantysiliogogogoch",
                   "GB"),
      RoomSettings{VeskAccent::blue}));
  const Rect row = c.frames.at("macMedium.fav.row[1]");
  const Rect city = c.frames.at("macMedium.fav.city[1]");
  EXPECT_NEAR(row.height(), 20, 1e-6);
  EXPECT_NEAR(city.height(), 18, 1e-6);
  EXPECT_LE(city.maxX(), row.maxX() + 1e-6);
}

// A city may hold any newline; each keeps the one-line row one line, as a
// line feed does.
TEST(MacMediumWidgetRoomLayout, ANewlineOfAnyKindInACityKeepsItsRowOneLine) {
  // Lays out the whole room for one city name and returns the frame of the second row's text.
  const auto cityFrame = [](const std::string& city) {
    return collectMedium(MacMediumWidgetRoomView::props(presentation(true, TunnelStateKind::connected, city, "DE"),
                                                        RoomSettings{VeskAccent::blue}))
        .frames.at("macMedium.fav.city[1]");
  };
  const Rect lineFeed = cityFrame("Berlin\nMitte");
  EXPECT_NEAR(lineFeed.height(), 18, 1e-6);
  // Carriage return, the CR LF pair, paragraph separator and next line. Each must give exactly the
  // frame of the line feed, width included.
  for (const char* city : {"Berlin\rMitte", "Berlin\r\nMitte", "Berlin\u2029Mitte", "Berlin\u0085Mitte"}) {
    const Rect frame = cityFrame(city);
    EXPECT_NEAR(frame.height(), 18, 1e-6) << city;
    EXPECT_EQ(frame, lineFeed) << city;
  }
}

// A city of any length: the room hands the typesetter no more of it than
// its row can show, at every proposal the row is measured at.
TEST(MacMediumWidgetRoomLayout, AHugeCityLaysOutOnlyWhatItsRowCanShow) {
  // One unbroken word of 32000 single-character clusters, so there is no space at which the text
  // could be broken.
  const std::string city(32000, 'a');
  const auto texts = roomtest::laidOutTexts(
      MacMediumWidgetRoomLayout(MacMediumWidgetRoomView::props(
                                    presentation(true, TunnelStateKind::connected, city, "DE"), RoomSettings{VeskAccent::blue}))
          .body(platform::drawtest::bundleFonts(), RoomSettings{VeskAccent::blue}),
      macMediumRoomSize);
  std::size_t cityLayouts = 0;
  for (const std::string& text : texts) {
    // Picks out layouts of the city by their start, since the text may have been cut and need not
    // equal the full name.
    if (text.rfind("aaaa", 0) != 0) continue;
    ++cityLayouts;
    EXPECT_LE(platform::text::graphemeCount(text), platform::maxLaidOutGraphemes);
  }
  // Without this check the loop would also pass if the city had not been laid out at all.
  EXPECT_GT(cityLayouts, 0u);
  // What is drawn is what one line of the row can hold: its 171.5 points at
  // a tenth of an em (1.3 points) per cluster, twice over.
  const auto tree = platform::LayoutTree::make(
      MacMediumWidgetRoomLayout(MacMediumWidgetRoomView::props(
                                    presentation(true, TunnelStateKind::connected, city, "DE"), RoomSettings{VeskAccent::blue}))
          .body(platform::drawtest::bundleFonts(), RoomSettings{VeskAccent::blue}),
      platform::ProposedSize{macMediumRoomSize.width, macMediumRoomSize.height}, platform::drawtest::bundleFonts());
  // A depth-first search with an explicit stack. It holds pointers into the tree, so the tree has
  // to stay alive and unchanged while they are used.
  std::vector<const platform::LayoutTree::Node*> pending{tree.root()};
  const platform::LayoutTree::Node* cityNode = nullptr;
  while (!pending.empty() && cityNode == nullptr) {
    const auto* node = pending.back();
    pending.pop_back();
    // The node still reports the full city as its shown text; only the text handed to the
    // typesetter is shortened, and that is measured below.
    if (node->text && node->shownText == city) cityNode = node;
    for (const auto& child : node->children) pending.push_back(&child);
  }
  ASSERT_NE(cityNode, nullptr);
  EXPECT_EQ(cityNode->text->lineCount(), 1);
  // 171.5 / 1.3 is about 131.9, so the limit comes to about 266.8 and at most 266 of the 32000
  // clusters may be laid out. The row's full width is used, without deducting the flag and its
  // gap.
  EXPECT_LE(platform::text::graphemeCount(cityNode->text->laidOutText()), 2 * (171.5 / 1.3 + 1) + 1);
}

// The signed-in group moves by the full inset: the wordmark goes from y 14 to 24 and the divider
// from 50 to 60, with their sizes unchanged.
TEST(MacMediumWidgetRoomLayout, InsetTopMovesBothGroupsDown) {
  auto props = MacMediumWidgetRoomView::props(roomtest::falkenstein(), RoomSettings{VeskAccent::blue});
  props.insetTop = 10;
  const Collected c = collectMedium(props);
  expectFrame(c, "macMedium.header.wordmark", Rect(14, 24, 310, 20));
  expectFrame(c, "macMedium.fav.divider", Rect(138, 60, 0.5, 80));

  auto out = MacMediumWidgetRoomView::props(roomtest::signedOut(), RoomSettings{VeskAccent::blue});
  out.insetTop = 10;
  // This group is centred in what remains, so it moves by only half the inset: 120 points are left
  // below y 24, which puts the top at 44 where it was 39.
  EXPECT_NEAR(collectMedium(out).frames.at("macMedium.signedOut.wordmark").origin.y, 24 + (120 - 80) / 2.0, 1e-6);
}

TEST(MacMediumWidgetRoomLayout, TextsComeFromTheKeysUnlessOverridden) {
  const platform::Bundle* bundle = &RoomSettings{}.bundle();
  auto props = MacMediumWidgetRoomView::props(roomtest::falkenstein(), RoomSettings{VeskAccent::blue});
  const auto keyed = roomtest::shownTexts(MacMediumWidgetRoomLayout(props).body(platform::drawtest::bundleFonts(), RoomSettings{}),
                                          macMediumRoomSize);
  // Texts are expected in drawing order: status, eyebrow, then the rows. The eyebrow is
  // upper-cased after the lookup, and the city row shows its city and not the text of its key.
  const std::vector<std::string> expected = {
      localized(VeskStringKey::connect_status_connected, *bundle),
      platform::text::uppercased(localized(VeskStringKey::widget_favorites_eyebrow, *bundle)), fastestText(),
      "Falkenstein"};
  EXPECT_EQ(keyed, expected);

  // The override is deliberately spelled like a string key, so a lookup would show up as a
  // different text.
  props.wStatus = "widget_cta_sign_in";
  props.wEyebrow = "Saved places";
  const auto overridden = roomtest::shownTexts(
      MacMediumWidgetRoomLayout(props).body(platform::drawtest::bundleFonts(), RoomSettings{}), macMediumRoomSize);
  ASSERT_EQ(overridden.size(), 4u);
  EXPECT_EQ(overridden[0], "widget_cta_sign_in") << "an override is shown verbatim, never looked up";
  // An overridden eyebrow skips the lookup but is still upper-cased.
  EXPECT_EQ(overridden[1], "SAVED PLACES");
}

// The accent in the settings decides the colour of the current row when the props are made, before
// any layout. For blue the expected colour is the palette's argon.
TEST(MacMediumWidgetRoomView, CurrentRowTakesTheSettingsAccent) {
  EXPECT_EQ(MacMediumWidgetRoomView::props(roomtest::falkenstein(), RoomSettings{VeskAccent::pink}).wMedRows[1].color,
            RoomPalette::accentFill(VeskAccent::pink));
  EXPECT_EQ(MacMediumWidgetRoomView::props(roomtest::falkenstein(), RoomSettings{VeskAccent::blue}).wMedRows[1].color,
            RoomPalette::argon());
}

// Goes through the view itself and not the bare layout. The offered size is twice the room's 338
// by 158, so the wordmark frame of 14, 14, 310, 20 doubles in each number.
TEST(MacMediumWidgetRoomView, FillsTheOfferedSpaceAndScalesTheCard) {
  const Collected c = collect(MacMediumWidgetRoomView(roomtest::falkenstein()).body(),
                              {676, 316});
  expectFrame(c, "macMedium.header.wordmark", Rect(28, 28, 620, 40));
}

}  // namespace
}  // namespace vesk
