/*
 * Checks how a list of shadow layers becomes drawing: a layer with no blur, no offset and a
 * positive spread is a ring, and any other layer is a drop shadow. Drops wrap the content as
 * nested shadow nodes, while rings go into an overlay on top of it. The tests look at this at
 * three levels: the view nodes themselves, the shape leaves of a laid-out tree with their frames,
 * and finally rendered pixels. Small helpers build the layers and gather the shapes in drawing
 * order.
 */
#include "VeskWidgets/RoomPort.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include "platform/draw/LayoutTree.hpp"
#include "platform/draw/Renderer.hpp"

namespace vesk {
namespace {

using platform::Appearance;
using platform::Color;
using platform::LayoutTree;
using platform::Rect;
using platform::Shape;
using platform::ShapeLeaf;
using platform::View;

// The library is built empty on first use and then kept; the views in these tests hold no text, so
// layout needs no font.
const platform::FontLibrary& fonts() {
  static const platform::FontLibrary library({});
  return library;
}

const Color kRed = Color::srgb(1, 0, 0);
const Color kBlue = Color::srgb(0, 0, 1);
const Color kGreen = Color::srgb(0, 1, 0);

// The layer's fields run colour, opacity, x, y, blur, spread, inset. The three zeros are the
// offset and the blur, which must all be exactly 0 for the layer to count as a ring.
RoomShadowLayer ringLayer(Color color, double spread, bool inset = false, double opacity = 1) {
  return {color, opacity, 0, 0, 0, spread, inset};
}
// Spread is fixed at 0, so this is a drop even when blur and offset are 0 too.
RoomShadowLayer dropLayer(Color color, double blur, double x, double y) { return {color, 1, x, y, blur, 0, false}; }

// The shape leaves of a laid-out tree in drawing order, with where each was drawn.
struct DrawnShape {
  ShapeLeaf leaf;
  Rect frame;
};
// Visits a node before its children and the children in order, so a shape later in the list is
// drawn over an earlier one.
void collectShapes(const LayoutTree::Node& n, std::vector<DrawnShape>& out) {
  if (const auto* leaf = std::get_if<ShapeLeaf>(&n.view->kind)) out.push_back({*leaf, n.frame});
  for (const auto& c : n.children) collectShapes(c, out);
}
std::vector<DrawnShape> shapesOf(const View& view, platform::ProposedSize proposal) {
  const LayoutTree tree = LayoutTree::make(view, proposal, fonts());
  std::vector<DrawnShape> out;
  // A tree without a root gives an empty list, which the callers' size checks then report.
  if (tree.root()) collectShapes(*tree.root(), out);
  return out;
}

void expectRect(const Rect& actual, const Rect& expected, const char* what) {
  EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9) << what;
  EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

TEST(RoomShadowLayer, RingOnlyWithExactlyNoBlurNoOffsetAndAPositiveSpread) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    RoomShadowLayer layer;
    bool ring;
  };
  // The last two rows rely on how NaN compares: a NaN blur isn't equal to 0 and a NaN spread isn't
  // greater than 0, so neither makes a ring. A blur of 0.001 is enough to rule one out, while
  // inset has no influence.
  const Case cases[] = {
      {ringLayer(kRed, 0.5), true},
      {ringLayer(kRed, 1, true), true},
      {ringLayer(kRed, 0), false},
      {ringLayer(kRed, -1), false},
      {{kRed, 1, 0, 0, 0.001, 1, false}, false},
      {{kRed, 1, 0, 1, 0, 1, false}, false},
      {{kRed, 1, -1, 0, 0, 1, false}, false},
      {{kRed, 1, 0, 0, nan, 1, false}, false},
      {{kRed, 1, 0, 0, 0, nan, false}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].layer.isRing(), cases[i].ring) << "case " << i;

  EXPECT_EQ(ringLayer(kRed, 1), ringLayer(kRed, 1));
  EXPECT_NE(ringLayer(kRed, 1), ringLayer(kBlue, 1));
  EXPECT_NE(ringLayer(kRed, 1), ringLayer(kRed, 1, true));
  // Equality compares the numbers as floating point does, so a layer holding a NaN differs even
  // from itself.
  const RoomShadowLayer withNaN{kRed, nan, 0, 0, 0, 1, false};
  EXPECT_NE(withNaN, withNaN);
}

TEST(RoomShadows, AbsentOrEmptyLayersLeaveTheViewItself) {
  const View view = View::color(kRed).frame(10, 10);
  // Comparing nodes shows that the very same view comes back, with no wrapper around it.
  EXPECT_EQ(roomShadows(view, std::nullopt, Shape::circle()).node(), view.node());
  EXPECT_EQ(roomShadows(view, std::vector<RoomShadowLayer>{}, Shape::circle()).node(), view.node());
}

TEST(RoomShadows, DropsWrapTheContentAndRingsLieOnTopFirstLayerInFront) {
  const View content = View::color(kRed).frame(100, 40);
  // Rings and drops alternate on purpose: the split into two groups must keep the list's order
  // within each of them.
  const std::vector<RoomShadowLayer> layers = {
      ringLayer(kRed, 0.5),
      dropLayer(kBlue, 8, 1, 2),
      ringLayer(kGreen, 1, true, 0.5),
      {kGreen, 0.25, 0, 3, 4, 9, true},  // a drop: spread and inset play no part
  };
  const View shadowed = roomShadows(content, layers, Shape::roundedRectangle(16));
  const auto* overlay = std::get_if<platform::OverlayNode>(&shadowed.node()->kind);
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->behind);
  EXPECT_EQ(overlay->alignment, platform::Alignment::center());

  // Outermost shadow: the first drop layer, blur halved; innermost: the last, its opacity applied.
  const View& outer = shadowed.node()->children[0];
  const auto* first = std::get_if<platform::ShadowNode>(&outer.node()->kind);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->color, kBlue);
  EXPECT_EQ(first->radius, 4);
  EXPECT_EQ(first->x, 1);
  EXPECT_EQ(first->y, 2);
  const View& inner = outer.node()->children[0];
  const auto* second = std::get_if<platform::ShadowNode>(&inner.node()->kind);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->color, kGreen.opacity(0.25));
  EXPECT_EQ(second->radius, 2);
  EXPECT_EQ(second->y, 3);
  // The content's own node sits at the end of the chain, so wrapping it has neither copied nor
  // changed it.
  EXPECT_EQ(inner.node()->children[0].node(), content.node());

  // Rings, drawn last layer first: the inset green ring, then the outer red one in front.
  const auto shapes = shapesOf(shadowed, {});
  // The content is a colour view and adds no shape leaf, so the two shapes found are the two
  // rings.
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].leaf.color, kGreen.opacity(0.5));
  EXPECT_EQ(shapes[1].leaf.color, kRed);
  for (const auto& s : shapes) expectRect(s.frame, Rect(0, 0, 100, 40), "ring frame is the element's");
}

TEST(RoomShadows, NoRingLayersAddsNoOverlay) {
  const View content = View::color(kRed).frame(10, 10);
  // With drops alone the outermost node is the shadow itself, with no empty overlay around it.
  const View shadowed = roomShadows(content, std::vector{dropLayer(kBlue, 2, 0, 1)}, Shape::circle());
  EXPECT_TRUE(std::holds_alternative<platform::ShadowNode>(shadowed.node()->kind));
}

TEST(RoomRings, StrokeGeometryOutsideAndInsideTheEdge) {
  struct Case {
    const char* name;
    Shape shape;
    bool inset;
    Rect strokedPath;  // bounding box of the path the stroke follows
  };
  // A stroke is centred on its path, so a ring of spread 2 follows a path moved by half of that.
  // Outside a 100 x 40 element the path starts at -1 and measures 102 x 42; inside it starts at 1
  // and measures 98 x 38. The circle has diameter 40 and is centred, so it spans x from 30 to 70,
  // and moving that by 1 gives 29 with width 42, or 31 with width 38.
  const Case cases[] = {
      {"outer rounded rectangle", Shape::roundedRectangle(16), false, Rect(-1, -1, 102, 42)},
      {"inset rounded rectangle", Shape::roundedRectangle(16), true, Rect(1, 1, 98, 38)},
      {"outer circle", Shape::circle(), false, Rect(29, -1, 42, 42)},
      {"inset circle", Shape::circle(), true, Rect(31, 1, 38, 38)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shapes =
        shapesOf(RoomRings{{ringLayer(kRed, 2, c.inset)}, c.shape}.body().frame(100, 40), {});
    ASSERT_EQ(shapes.size(), 1u);
    const ShapeLeaf& leaf = shapes[0].leaf;
    EXPECT_EQ(leaf.mode, ShapeLeaf::Mode::stroke);
    // The line is as wide as the spread, so it reaches from the element's edge to exactly 2 points
    // away.
    EXPECT_EQ(leaf.style.lineWidth, 2);
    EXPECT_EQ(leaf.style.lineCap, platform::LineCap::butt);
    EXPECT_EQ(leaf.style.lineJoin, platform::LineJoin::miter);
    EXPECT_EQ(leaf.style.miterLimit, 10);
    EXPECT_TRUE(leaf.style.dash.empty());
    expectRect(leaf.shape.path(shapes[0].frame).boundingBox(), c.strokedPath, "stroked path");
  }
}

// A capsule ring is a filled area between two outlines instead of a stroke, so the bounding box
// moves by the full spread. With spread 2 the outer band of a 60 x 20 element measures 64 x 24,
// while the inset band's outer edge is the element's own.
TEST(RoomRings, CapsuleRingsAreEvenOddBands) {
  for (const bool inset : {false, true}) {
    SCOPED_TRACE(inset ? "inner" : "outer");
    const auto shapes = shapesOf(RoomRings{{ringLayer(kRed, 2, inset)}, Shape::capsule()}.body().frame(60, 20), {});
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].leaf.mode, ShapeLeaf::Mode::fill);
    EXPECT_EQ(shapes[0].leaf.rule, platform::FillRule::evenOdd);
    const platform::Path band = shapes[0].leaf.shape.path(shapes[0].frame);
    expectRect(band.boundingBox(), inset ? Rect(0, 0, 60, 20) : Rect(-2, -2, 64, 24), "outer edge");
  }
  // The band's two outlines: the grown rectangle then the rectangle, or the rectangle then the shrunk one.
  platform::Path outerEdge;
  // Spread 3 around a 20 x 10 rectangle grows it to 26 x 16 from (-3, -3), or shrinks it to 14 x 4
  // from (3, 3). The even-odd rule then fills just the area between the two outlines.
  outerEdge.addPath(Shape::capsule().path(Rect(-3, -3, 26, 16)));
  platform::Path innerEdge;
  innerEdge.addPath(Shape::capsule().path(Rect(3, 3, 14, 4)));
  platform::Path rect;
  rect.addPath(Shape::capsule().path(Rect(0, 0, 20, 10)));
  platform::Path outerBand = outerEdge;
  outerBand.addPath(rect);
  platform::Path innerBand = rect;
  innerBand.addPath(innerEdge);
  EXPECT_EQ((RoomRingBand{3, false}.path(Rect(0, 0, 20, 10))), outerBand);
  EXPECT_EQ((RoomRingBand{3, true}.path(Rect(0, 0, 20, 10))), innerBand);
}

TEST(RoomShadows, DrawnRingsAndShadowsLandWhereTheLayersSay) {
  // A transparent 20 x 20 element at (10, 10) in a 40 x 40 canvas, so only the layers draw.
  auto drawn = [](const std::vector<RoomShadowLayer>& layers) {
    // The element covers 10 to 30 on both axes. An outer ring of 4 fills 6 to 10, which holds
    // pixel 8 but not 11; an inset ring fills 10 to 14, which holds 11 but neither 8 nor the
    // centre at 20.
    const View element = roomShadows(View::color(Color::clear()).frame(20, 20), layers, Shape::rectangle());
    return platform::render(LayoutTree::make(element.frame(40, 40), {}, fonts()), {Appearance::light, 1});
  };
  const platform::Bitmap outer = drawn({ringLayer(kRed, 4)});
  EXPECT_EQ(outer.pixel(8, 20).alpha, 255) << "outer ring lies outside the edge";
  EXPECT_EQ(outer.pixel(11, 20).alpha, 0) << "and not inside";
  const platform::Bitmap inner = drawn({ringLayer(kRed, 4, true)});
  EXPECT_EQ(inner.pixel(8, 20).alpha, 0) << "inset ring lies inside the edge";
  EXPECT_EQ(inner.pixel(11, 20).alpha, 255);
  EXPECT_EQ(inner.pixel(20, 20).alpha, 0);

  // A drop shadow is cast by the content: give the element a body and offset the shadow down.
  const View solid = roomShadows(View::color(kRed).frame(20, 20), std::vector{dropLayer(kBlue, 0, 0, 6)},
                                 Shape::rectangle());
  const platform::Bitmap dropped =
      platform::render(LayoutTree::make(solid.frame(40, 40), {}, fonts()), {Appearance::light, 1});
  const platform::Pixel below = dropped.pixel(20, 33);
  EXPECT_EQ(below.blue, 255);
  EXPECT_EQ(below.alpha, 255);
  EXPECT_EQ(dropped.pixel(20, 37).alpha, 0);
  EXPECT_EQ(dropped.pixel(20, 20).red, 255) << "content stays over its shadow";
}

}  // namespace
}  // namespace vesk
