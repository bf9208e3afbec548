#include <gtest/gtest.h>

#include "platform/draw/ElementReport.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk::platform {
namespace {

using drawtest::bundleFonts;

View box(double w, double h) { return View::color(Color::black()).frame(w, h); }

ElementReport reportOf(const View& view, ProposedSize proposal = {200.0, 200.0}) {
  return ElementReport::collect(LayoutTree::make(view, proposal, bundleFonts()));
}

View glyph(const std::string& name) { return box(10, 10).publishGlyph({name, std::any(name)}); }

ElementMark tag(const std::string& name) { return {name, true, true, std::nullopt, std::nullopt}; }

TEST(ElementReport, AccessibilityElementsCarryFrameLabelAndHiddenFlag) {
  const View view = View::vstack(HorizontalAlignment::leading, 4,
                                 {box(20, 10).accessibilityIdentifier("a").accessibilityLabel("First"),
                                  box(30, 10).accessibilityLabel("Second").accessibilityIdentifier("b"),
                                  View::hstack(VerticalAlignment::top, 0, {box(5, 5).accessibilityIdentifier("c")})
                                      .accessibilityLabel("group label")
                                      .accessibilityHidden(true)});
  const auto report = reportOf(view);
  ASSERT_EQ(report.accessibility.size(), 3u);
  EXPECT_EQ(report.accessibility[0].identifier, "a");
  EXPECT_EQ(report.accessibility[0].label, "First");
  EXPECT_EQ(report.accessibility[0].frame, Rect(0, 0, 20, 10));
  EXPECT_EQ(report.accessibility[1].label, "Second");
  EXPECT_EQ(report.accessibility[1].frame, Rect(0, 14, 30, 10));
  EXPECT_EQ(report.accessibility[2].identifier, "c");
  EXPECT_FALSE(report.accessibility[2].label.has_value()) << "a container's label is not its child's";
  EXPECT_TRUE(report.accessibility[2].hidden);
  EXPECT_FALSE(report.accessibility[0].hidden);
}

TEST(ElementReport, ImageTraitBelongsToTheElementItIsSetOn) {
  const View view = View::vstack(HorizontalAlignment::leading, 0,
                                 {box(10, 10).accessibilityImageTrait().accessibilityIdentifier("inside"),
                                  box(10, 10).accessibilityIdentifier("around").accessibilityImageTrait(),
                                  View::hstack(VerticalAlignment::top, 0, {box(5, 5).accessibilityIdentifier("child")})
                                      .accessibilityImageTrait(),
                                  box(10, 10).accessibilityIdentifier("plain")});
  const auto report = reportOf(view);
  ASSERT_EQ(report.accessibility.size(), 4u);
  EXPECT_TRUE(report.accessibility[0].isImage);
  EXPECT_TRUE(report.accessibility[1].isImage);
  EXPECT_FALSE(report.accessibility[2].isImage) << "a container's trait is not its child's";
  EXPECT_FALSE(report.accessibility[3].isImage);
}

TEST(ElementReport, HiddenInsideTheSameViewHidesTheElement) {
  const View view = View::vstack(HorizontalAlignment::leading, 0,
                                 {box(10, 10).accessibilityHidden(true).accessibilityIdentifier("inside"),
                                  View::hstack(VerticalAlignment::top, 0, {box(5, 5).accessibilityHidden(true)})
                                      .accessibilityIdentifier("group")});
  const auto report = reportOf(view);
  ASSERT_EQ(report.accessibility.size(), 2u);
  EXPECT_TRUE(report.accessibility[0].hidden);
  EXPECT_FALSE(report.accessibility[1].hidden) << "a hidden child does not hide its container";
}

TEST(ElementReport, LaterSiblingAndOuterMarkWin) {
  const View view =
      View::vstack(HorizontalAlignment::leading, 0,
                   {box(10, 10).mark({"x", true, false, Color::white(), std::nullopt}),
                    box(20, 20).mark({"x", true, false, Color::black(), std::nullopt}),
                    box(5, 5).mark({"y", true, false, Color::white(), Color::black()}).padding(Edge::all, 1).mark(
                        {"y", true, false, std::nullopt, std::nullopt})});
  const auto report = reportOf(view);
  EXPECT_EQ(report.frames.at("x"), Rect(0, 10, 20, 20));
  EXPECT_EQ(report.foreground.at("x"), Color::black());
  EXPECT_EQ(report.frames.at("y"), Rect(0, 30, 7, 7)) << "the outer mark's frame replaces the inner one";
  EXPECT_EQ(report.foreground.at("y"), Color::white()) << "an absent colour leaves the inner entry";
  EXPECT_EQ(report.background.at("y"), Color::black());
}

TEST(ElementReport, ATaggedElementClaimsExactlyOneGlyph) {
  const View view = View::vstack(
      HorizontalAlignment::leading, 0,
      {View::hstack(VerticalAlignment::top, 0, {glyph("bolt"), box(5, 5)}).mark(tag("one")),
       View::hstack(VerticalAlignment::top, 0, {glyph("bolt"), glyph("globe")}).mark(tag("two")),
       box(5, 5).mark(tag("none")),
       View::hstack(VerticalAlignment::top, 0, {glyph("inner").mark(tag("deep")), glyph("outer")}).mark(tag("nested")),
       glyph("loose")});
  const auto report = reportOf(view);
  ASSERT_TRUE(report.glyphs.count("one"));
  EXPECT_EQ(report.glyphs.at("one").name, "bolt");
  EXPECT_EQ(std::any_cast<std::string>(report.glyphs.at("one").value), "bolt");
  EXPECT_FALSE(report.glyphs.count("two")) << "two glyphs claim nothing";
  EXPECT_FALSE(report.glyphs.count("none"));
  EXPECT_EQ(report.glyphs.at("deep").name, "inner");
  EXPECT_EQ(report.glyphs.at("nested").name, "outer") << "a claimed glyph is no longer pending";
  ASSERT_EQ(report.unclaimedGlyphs.size(), 1u) << "nothing inside a tagged element leaks out";
  EXPECT_EQ(report.unclaimedGlyphs[0].name, "loose");
}

TEST(ElementReport, FramesFollowScaleEffects) {
  const View view = box(20, 10).accessibilityIdentifier("inner").mark(tag("inner")).frame(100, 50).scaleEffect(0.5);
  const auto report = reportOf(view, {100.0, 50.0});
  EXPECT_EQ(report.frames.at("inner"), Rect(45, 22.5, 10, 5));
  EXPECT_EQ(report.accessibility.at(0).frame, Rect(45, 22.5, 10, 5));
}

TEST(ElementReport, EmptyTreeReportsNothing) {
  const auto report = reportOf(View());
  EXPECT_TRUE(report.accessibility.empty());
  EXPECT_TRUE(report.frames.empty());
}

}  // namespace
}  // namespace vesk::platform
