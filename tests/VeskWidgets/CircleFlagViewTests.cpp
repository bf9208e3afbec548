// The four drawn forms of the circular flag. The flag images come from the
// assembled bundle (VESK_BUNDLE), the process's main bundle in tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeskWidgets/CircleFlag.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "platform/draw/ElementReport.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "platform/draw/Renderer.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk {
namespace {

using platform::Appearance;
using platform::LayoutTree;
using platform::Rect;
using platform::View;
using platform::drawtest::bundleFonts;
using Node = LayoutTree::Node;

template <class Kind>
void collect(const Node& n, std::vector<const Node*>& out) {
  if (std::holds_alternative<Kind>(n.view->kind)) out.push_back(&n);
  for (const Node& c : n.children) collect<Kind>(c, out);
}

template <class Kind>
std::vector<const Node*> nodesOf(const LayoutTree& tree) {
  std::vector<const Node*> out;
  if (tree.root() != nullptr) collect<Kind>(*tree.root(), out);
  return out;
}

// Strokes drawn in the hairline colour: the ring.
std::vector<const Node*> rings(const LayoutTree& tree) {
  std::vector<const Node*> out;
  for (const Node* n : nodesOf<platform::ShapeLeaf>(tree)) {
    const auto& leaf = std::get<platform::ShapeLeaf>(n->view->kind);
    if (leaf.mode == platform::ShapeLeaf::Mode::stroke && leaf.color == RoomPalette::hairline()) out.push_back(n);
  }
  return out;
}

LayoutTree layout(const std::string& code, double size, VeskAccent accent = VeskAccent::blue) {
  // Offered far more than the flag needs: every form keeps its square.
  return LayoutTree::make(CircleFlag(code, size).body(accent).accessibilityIdentifier("flag"), {500.0, 500.0},
                          bundleFonts());
}

TEST(CircleFlagView, EveryFormIsASizeSquareHiddenFromAccessibility) {
  for (const double size : {14.0, 40.0}) {
    for (const std::string code : {"auto", " de\n", "gb-sct", "ZZ", "", "  "}) {
      const auto tree = layout(code, size);
      EXPECT_EQ(tree.size(), (platform::Size{size, size})) << '"' << code << "\" at " << size;
      const auto report = platform::ElementReport::collect(tree);
      ASSERT_EQ(report.accessibility.size(), 1u);
      EXPECT_TRUE(report.accessibility[0].hidden) << '"' << code << '"';
      EXPECT_EQ(report.accessibility[0].frame, Rect(0, 0, size, size));
    }
  }
}

TEST(CircleFlagView, AutoIsTheAccentBoltWithoutRingOrClip) {
  const auto tree = layout("auto", 40, VeskAccent::pink);
  EXPECT_TRUE(rings(tree).empty());
  EXPECT_TRUE(nodesOf<platform::ClipNode>(tree).empty());
  const auto report = platform::ElementReport::collect(tree);
  ASSERT_EQ(report.unclaimedGlyphs.size(), 1u) << "the glyph view publishes the bolt";
  // The bolt's box is 0.62 × size on its longer side, centred.
  double longest = 0;
  for (const Node* n : nodesOf<platform::ShapeLeaf>(tree)) {
    longest = std::max({longest, n->frame.width(), n->frame.height()});
    EXPECT_NEAR(n->frame.midX(), 20, 1e-9);
    EXPECT_NEAR(n->frame.midY(), 20, 1e-9);
  }
  EXPECT_NEAR(longest, 0.62 * 40, 1e-9);
  // Drawn in the accent: pink is the same fill in both appearances.
  const auto pink = RoomPalette::accentFill(VeskAccent::pink).resolve(Appearance::light);
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    const auto centre = platform::render(tree, {appearance, 2}).pixel(40, 40);
    EXPECT_EQ(centre.alpha, 255);
    EXPECT_NEAR(centre.red, 255 * pink.red, 1);
    EXPECT_NEAR(centre.green, 255 * pink.green, 1);
  }
}

TEST(CircleFlagView, TheBoltTakesTheAccentItIsDrawnIn) {
  const auto centre = [](const CircleFlag& flag, VeskAccent accent) {
    return platform::render(LayoutTree::make(flag.body(accent), {}, bundleFonts()), {Appearance::dark, 2})
        .pixel(20, 20);
  };
  for (const VeskAccent accent : {VeskAccent::amber, VeskAccent::teal, VeskAccent::blue}) {
    const auto fill = RoomPalette::accentFill(accent).resolve(Appearance::dark);
    const auto pixel = centre(CircleFlag("auto", 20), accent);
    EXPECT_NEAR(pixel.red, 255 * fill.red, 1) << rawValue(accent);
    EXPECT_NEAR(pixel.green, 255 * fill.green, 1) << rawValue(accent);
    EXPECT_NEAR(pixel.blue, 255 * fill.blue, 1) << rawValue(accent);
  }
}

TEST(CircleFlagView, OnlyTheExactWordAutoIsTheBolt) {
  for (const std::string code : {"Auto", "AUTO", " auto", "auto\n"}) {
    const auto tree = layout(code, 40);
    const auto texts = nodesOf<platform::TextLeaf>(tree);
    ASSERT_EQ(texts.size(), 1u) << '"' << code << '"';
    EXPECT_EQ(texts[0]->shownText, "AUTO");
    EXPECT_EQ(rings(tree).size(), 1u);
  }
}

TEST(CircleFlagView, AKnownCodeIsItsBundleImageCutToACircleUnderTheRing) {
  for (const std::string code : {"DE", "gb-sct", "eu", "xx", "es-ct"}) {
    const auto tree = layout(code, 40);
    const auto images = nodesOf<platform::ImageLeaf>(tree);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NE(std::get<platform::ImageLeaf>(images[0]->view->kind).svg, nullptr) << code << ": image not loaded";
    EXPECT_EQ(images[0]->frame, Rect(0, 0, 40, 40)) << "square artwork fills the square";
    const auto clips = nodesOf<platform::ClipNode>(tree);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(std::get<platform::ClipNode>(clips[0]->view->kind).shape.kind(), platform::Shape::Kind::circle);
    const auto ring = rings(tree);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0]->frame, Rect(0, 0, 40, 40));
    EXPECT_EQ(std::get<platform::ShapeLeaf>(ring[0]->view->kind).style.lineWidth, 1);
  }
  // The corners lie outside the circle; the ring's hairline sits on its edge.
  const auto bitmap = platform::render(layout("DE", 40), {Appearance::light, 2});
  EXPECT_EQ(bitmap.pixel(1, 1).alpha, 0);
  EXPECT_EQ(bitmap.pixel(40, 40).alpha, 255);
  const auto hairline = RoomPalette::hairline().resolve(Appearance::light);
  const auto edge = bitmap.pixel(40, 1);
  EXPECT_NEAR(edge.red, 255 * hairline.red, 2);
}

TEST(CircleFlagView, AnUnknownCodeIsItsTextInTheRingShrinkingOnOneLine) {
  const auto tree = layout(" zz ", 40);
  const auto texts = nodesOf<platform::TextLeaf>(tree);
  ASSERT_EQ(texts.size(), 1u);
  const Node& text = *texts[0];
  EXPECT_EQ(text.shownText, "ZZ");
  EXPECT_EQ(text.environment.font, platform::Font::system(0.38 * 40, platform::FontWeight::semibold,
                                                         platform::FontDesign::monospaced));
  EXPECT_EQ(text.environment.foreground, RoomPalette::fg2());
  EXPECT_EQ(text.environment.lineLimit, 1);
  EXPECT_EQ(text.environment.minimumScaleFactor, 0.4);
  EXPECT_NEAR(text.frame.midX(), 20, 1e-9);
  EXPECT_NEAR(text.frame.midY(), 20, 1e-9);
  EXPECT_EQ(rings(tree).size(), 1u);
  EXPECT_TRUE(nodesOf<platform::ClipNode>(tree).empty());

  // A long code stays on one line within the 2-point padding, shrunk.
  const auto longTree = layout("UNKNOWN-REGION", 40);
  const Node& longText = *nodesOf<platform::TextLeaf>(longTree).at(0);
  EXPECT_EQ(longText.text->lineCount(), 1);
  EXPECT_LT(longText.text->fontScale(), 1);
  EXPECT_GE(longText.text->fontScale(), 0.4);
  EXPECT_LE(longText.frame.width(), 36 + 1e-9);
}

TEST(CircleFlagView, ABlankCodeIsAClearSquareWithoutRing) {
  for (const std::string code : {"", " \t\n"}) {
    const auto tree = layout(code, 14);
    EXPECT_TRUE(rings(tree).empty());
    EXPECT_TRUE(nodesOf<platform::TextLeaf>(tree).empty());
    const auto colours = nodesOf<platform::ColorLeaf>(tree);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(std::get<platform::ColorLeaf>(colours[0]->view->kind).color, platform::Color::clear());
  }
}

}  // namespace
}  // namespace vesk
