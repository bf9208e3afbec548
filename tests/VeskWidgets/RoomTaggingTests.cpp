/*
 * Checks how elements tagged with a name report their frame, colours and glyph once a room is laid
 * out. A view publishes a glyph as a mark, the tag around it claims that mark if it is the only
 * one, and a collector passes the results to callbacks. Most tests run a room through a helper
 * that records those callbacks, and some read the layout's element report directly to see marks
 * that no tag claimed. Where a name occurs twice, the later sibling or the outer tag decides the
 * value.
 */
#include "VeskWidgets/RoomTagging.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using platform::Color;
using platform::Rect;
using platform::View;

const platform::FontLibrary& fonts() {
  static const platform::FontLibrary library({});
  return library;
}

View box(double w, double h) { return View::color(Color::black()).frame(w, h); }
View glyph(const Glyph& g) { return publishRoomGlyph(box(14, 14), g); }
// Children are stacked from the left edge with no gap, so a child's y is the sum of the heights
// above it.
View column(std::vector<View> children) {
  return View::vstack(platform::HorizontalAlignment::leading, 0, std::move(children));
}

// Calls are counted apart from the values they deliver, so a test can tell a callback that never
// ran from one that delivered an empty map. Colour calls are kept one by one, because foregrounds
// and backgrounds arrive separately.
struct Collected {
  int frameCalls = 0;
  RoomElementFrames frames;
  std::vector<std::pair<RoomElementColors, RoomElementColors>> colorCalls;
  int glyphCalls = 0;
  RoomElementGlyphs glyphs;
};

Collected collect(const View& room, bool withOptional = true) {
  Collected c;
  // The callbacks write to the local result by reference, which works because they are used only
  // while resolve runs here. With withOptional false, the colour and glyph callbacks are null and
  // just the frame callback is left.
  RoomElementCollector collector(
      [&](const RoomElementFrames& f) {
        ++c.frameCalls;
        c.frames = f;
      },
      withOptional ? RoomElementCollector::OnResolveColors(
                         [&](const RoomElementColors& fg, const RoomElementColors& bg) { c.colorCalls.emplace_back(fg, bg); })
                   : nullptr,
      withOptional ? RoomElementCollector::OnResolveGlyphs([&](const RoomElementGlyphs& g) {
        ++c.glyphCalls;
        c.glyphs = g;
      })
                   : nullptr,
      [&] { return room; });
  collector.resolve({338, 158}, fonts());
  return c;
}

TEST(RoomTagging, TagReportsIdentifierFrameAndClaimsItsOneGlyph) {
  // The first row is 14 + 6 + 40 = 60 wide and as high as its taller child, 18, so the second
  // element starts at y 18.
  const View room = column({roomEl(View::hstack(platform::VerticalAlignment::center, 6, {glyph(Glyph::bolt()), box(40, 18)}),
                                   "macMedium.fav.bolt", Color::white(), std::nullopt),
                            roomEl(box(20, 20), "macMedium.fav.row")});
  const Collected c = collect(room);
  EXPECT_EQ(c.frameCalls, 1);
  EXPECT_EQ(c.frames.at("macMedium.fav.bolt"), Rect(0, 0, 60, 18));
  EXPECT_EQ(c.frames.at("macMedium.fav.row"), Rect(0, 18, 20, 20));
  ASSERT_EQ(c.glyphCalls, 1);
  EXPECT_EQ(c.glyphs.at("macMedium.fav.bolt"), Glyph::bolt());
  EXPECT_FALSE(c.glyphs.count("macMedium.fav.row"));

  const auto report = platform::ElementReport::collect(platform::LayoutTree::make(room, {338.0, 158.0}, fonts()));
  ASSERT_EQ(report.accessibility.size(), 2u);
  EXPECT_EQ(report.accessibility[0].identifier, "macMedium.fav.bolt");
}

TEST(RoomTagging, NoGlyphOrTwoGlyphsClaimNothingAndNothingLeaks) {
  // Two glyphs under one tag are ambiguous, so neither is claimed.
  const View twoGlyphs = roomEl(column({glyph(Glyph::bolt()), glyph(Glyph::globe())}), "two");
  const View noGlyph = roomEl(box(10, 10), "none");
  const View room = roomEl(column({twoGlyphs, noGlyph}), "outer");
  const Collected c = collect(room);
  EXPECT_EQ(c.glyphCalls, 0);
  const auto report = platform::ElementReport::collect(platform::LayoutTree::make(twoGlyphs, {}, fonts()));
  // The trace is empty in its pending list as well: the tag uses up both marks, so they don't pass
  // on to an enclosing element.
  EXPECT_EQ(roomElementGlyphTrace(report), RoomElementGlyphTrace{});
}

TEST(RoomTagging, LaterSiblingOfTheSameNameWins) {
  const View room = column({roomEl(glyph(Glyph::bolt()), "same", Color::white(), Color::white()),
                            roomEl(publishRoomGlyph(box(30, 30), Glyph::globe()), "same", Color::black(), Color::black())});
  const Collected c = collect(room);
  // The first element is 14 high, so y 14 shows that the frame belongs to the second one.
  EXPECT_EQ(c.frames.at("same"), Rect(0, 14, 30, 30));
  EXPECT_EQ(c.glyphs.at("same"), Glyph::globe());
  // Foregrounds come in the first call with an empty background map, and backgrounds in the second
  // with an empty foreground map.
  ASSERT_EQ(c.colorCalls.size(), 2u);
  EXPECT_EQ(c.colorCalls[0].first.at("same"), Color::black());
  EXPECT_TRUE(c.colorCalls[0].second.empty());
  EXPECT_TRUE(c.colorCalls[1].first.empty());
  EXPECT_EQ(c.colorCalls[1].second.at("same"), Color::black());
}

TEST(RoomTagging, ForegroundWithoutBackgroundSetsOnlyTheForeground) {
  const View inner = roomEl(box(10, 10), "label", Color::white(), Color::black());
  const Collected c = collect(roomEl(inner, "label", Color::black(), std::nullopt));
  ASSERT_EQ(c.colorCalls.size(), 2u);
  EXPECT_EQ(c.colorCalls[0].first.at("label"), Color::black()) << "the outer foreground replaces the inner";
  EXPECT_EQ(c.colorCalls[1].second.at("label"), Color::black()) << "the inner background survives";
  const Collected only = collect(roomEl(box(10, 10), "label", Color::white(), std::nullopt));
  // With no background anywhere in the room, the second colour call isn't made at all.
  ASSERT_EQ(only.colorCalls.size(), 1u);
  EXPECT_TRUE(only.colorCalls[0].second.empty());
}

TEST(RoomTagging, AbsentNameTagsNothingButInnerTagsStillReport) {
  // Without a name the white foreground has nothing to be filed under, so it is dropped and no
  // colour call is made.
  const View room = roomEl(column({roomEl(box(10, 10), "inner")}), std::nullopt, Color::white(), std::nullopt);
  const Collected c = collect(room);
  EXPECT_EQ(c.frames.size(), 1u);
  EXPECT_TRUE(c.frames.count("inner"));
  EXPECT_TRUE(c.colorCalls.empty());
}

TEST(RoomTagging, TraceCarriesTheGlyphsAndSkipsForeignMarks) {
  const View room = column({glyph(Glyph::globe()), roomEl(glyph(Glyph::bolt()), "bolt"),
                            box(4, 4).publishGlyph({"other", std::string("not a glyph")}), glyph(Glyph::star())});
  const auto report = platform::ElementReport::collect(platform::LayoutTree::make(room, {}, fonts()));
  const RoomElementGlyphTrace trace = roomElementGlyphTrace(report);
  // Pending holds the glyphs outside any tag, in tree order. The bolt is missing because its tag
  // claimed it, and the string mark because it isn't a glyph.
  EXPECT_EQ(trace.pending, (std::vector<Glyph>{Glyph::globe(), Glyph::star()}));
  EXPECT_EQ(trace.claimed, (RoomElementGlyphs{{"bolt", Glyph::bolt()}}));
  // A tagged element whose one published mark is not a glyph claims nothing.
  const Collected c = collect(roomEl(box(4, 4).publishGlyph({"other", 7}), "x"));
  EXPECT_EQ(c.glyphCalls, 0);
}

TEST(RoomTagging, RoomWithoutTagsNeverResolves) {
  // The published glyph isn't enough to trigger a report; without a tag not even the frame
  // callback runs.
  const Collected c = collect(column({box(10, 10), glyph(Glyph::bolt())}));
  EXPECT_EQ(c.frameCalls, 0);
  EXPECT_TRUE(c.colorCalls.empty());
  EXPECT_EQ(c.glyphCalls, 0);
}

TEST(RoomTagging, OptionalCallbacksMayBeAbsent) {
  const Collected c = collect(roomEl(glyph(Glyph::bolt()), "x", Color::white(), Color::black()), false);
  EXPECT_EQ(c.frameCalls, 1);
}

TEST(RoomTagging, AppOnlyIdentifierAndNoReportValues) {
  const View v = appOnly(box(10, 10), "macSmall.extra", "dif_ios_app_only_badge");
  const auto report = platform::ElementReport::collect(platform::LayoutTree::make(v, {}, fonts()));
  ASSERT_EQ(report.accessibility.size(), 1u);
  // The identifier joins a fixed prefix, the name and the difference key with colons. The element
  // shows up in the accessibility list but adds no frame.
  EXPECT_EQ(report.accessibility[0].identifier, "APPONLY:macSmall.extra:dif_ios_app_only_badge");
  EXPECT_TRUE(report.frames.empty());
}

TEST(RoomTaggingDeathTest, AppOnlyStopsOnAForeignDifferenceKey) {
  // The second argument is a pattern that the dying process's stderr must match, so the message
  // has to name the required key prefix.
  EXPECT_DEATH(appOnly(box(10, 10), "x", "dif_android_only"), "dif_ios_app_only_");
}

}  // namespace
}  // namespace vesk
