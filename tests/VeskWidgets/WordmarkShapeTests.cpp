#include "VeskWidgets/WordmarkShape.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using platform::Point;
using platform::Rect;

bool contains(const std::vector<Point>& polygon, Point p) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point a = polygon[i], b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

TEST(WordmarkShape, SixClosedPolygonsInsideTheDesignRectangle) {
  const auto& polygons = WordmarkShape::polygons();
  ASSERT_EQ(polygons.size(), 6u);
  const Rect design = WordmarkShape::designRect;
  for (const auto& polygon : polygons) {
    EXPECT_GE(polygon.size(), 3u);
    for (const Point p : polygon) {
      EXPECT_GE(p.x, design.minX());
      EXPECT_LE(p.x, design.maxX());
      EXPECT_GE(p.y, design.minY());
      EXPECT_LE(p.y, design.maxY());
    }
  }
  // The letters reach every edge, so the logotype fills the frame it is given.
  EXPECT_EQ(WordmarkShape().path(design).boundingBox(), design);
}

TEST(WordmarkShape, PolygonsDoNotOverlap) {
  // Filled even-odd, an overlap would show as a hole in the letters.
  const auto& polygons = WordmarkShape::polygons();
  const Rect design = WordmarkShape::designRect;
  for (double y = design.minY() + 0.25; y < design.maxY(); y += 0.5) {
    for (double x = design.minX() + 0.25; x < design.maxX(); x += 0.5) {
      int covering = 0;
      for (const auto& polygon : polygons) covering += contains(polygon, {x, y});
      ASSERT_LE(covering, 1) << "at " << x << ", " << y;
    }
  }
}

TEST(WordmarkShape, PathIsOnePolygonPerSubpath) {
  const platform::Path path = WordmarkShape().path(WordmarkShape::designRect);
  std::size_t moves = 0, closes = 0, lines = 0, points = 0;
  for (const auto& e : path.elements()) {
    moves += e.kind == platform::Path::ElementKind::move;
    closes += e.kind == platform::Path::ElementKind::close;
    lines += e.kind == platform::Path::ElementKind::line;
  }
  for (const auto& polygon : WordmarkShape::polygons()) points += polygon.size();
  EXPECT_EQ(moves, 6u);
  EXPECT_EQ(closes, 6u);
  EXPECT_EQ(lines, points - 6);
}

TEST(WordmarkShape, ScalesIntoTheGivenRectangle) {
  const WordmarkShape shape;
  // Height 18 at the design's aspect: 161 by 18.
  const Rect header(3, 4, 161, 18);
  const Rect bounds = shape.path(header).boundingBox();
  EXPECT_NEAR(bounds.minX(), 3, 1e-9);
  EXPECT_NEAR(bounds.minY(), 4, 1e-9);
  EXPECT_NEAR(bounds.width(), 161, 1e-9);
  EXPECT_NEAR(bounds.height(), 18, 1e-9);
  // Any other aspect stretches the axes independently.
  const Rect square = shape.path(Rect(0, 0, 100, 100)).boundingBox();
  EXPECT_NEAR(square.width(), 100, 1e-9);
  EXPECT_NEAR(square.height(), 100, 1e-9);
  // The first point of the V lands at the rectangle's corner.
  EXPECT_EQ(shape.path(Rect(10, 20, 644, 72)).elements().front().points[0], (Point{10, 20}));
}

TEST(WordmarkShape, EmptyRectangleGivesADegenerateOutline) {
  const Rect bounds = WordmarkShape().path(Rect(5, 5, 0, 0)).boundingBox();
  EXPECT_EQ(bounds, Rect(5, 5, 0, 0));
}

}  // namespace
}  // namespace vesk
