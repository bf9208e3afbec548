/*
 * Checks how glyph shapes defined in a view box are fitted into a rectangle. Most tests turn the
 * resulting path into text and compare it with literal coordinates or with a path built directly.
 */
#include "VeskWidgets/RoomGlyphShape.hpp"

#include <gtest/gtest.h>

#include "VeskWidgets/SVGPath.hpp"
#include "tests/VeskWidgets/PathDescription.hpp"

namespace vesk {
namespace {

using platform::Rect;
using testing::describe;

TEST(RoomGlyphShape, ScalesUniformlyAndAnchorsTopLeft) {
  // A 20 x 20 box in a 40 x 20 rectangle keeps scale 1 and sits at the left edge.
  const RoomGlyphShape shape{GlyphShape::path("M 0 0 L 20 20"), {20, 20}};
  // The scale is min(40 / 20, 20 / 20) = 1, so the corner 20,20 only moves by 5,7.
  EXPECT_EQ(describe(shape.path(Rect(5, 7, 40, 20))), "M5,7 L25,27");
  // The shorter side sets the scale; the free space stays on the right and below.
  EXPECT_EQ(describe(shape.path(Rect(0, 0, 10, 30))), "M0,0 L10,10");
  // Here the scale is min(60 / 20, 40 / 20) = 2, and 20,20 lands on 1 + 40, 2 + 40.
  EXPECT_EQ(describe(shape.path(Rect(1, 2, 60, 40))), "M1,2 L41,42");
}

TEST(RoomGlyphShape, PathDataComesFromTheCache) {
  const std::string data = "M 2 2 H 18 V 18 Z";
  const RoomGlyphShape shape{GlyphShape::path(data), {20, 20}};
  // A rectangle equal to the view box leaves the coordinates as parsed.
  EXPECT_EQ(shape.path(Rect(0, 0, 20, 20)), SVGPath::parse(data));
  auto& cache = SVGPath::Cache::shared();
  // The cache is shared, so its storage is read under its lock.
  std::lock_guard<std::mutex> guard(cache.lock);
  EXPECT_EQ(cache.storage.count(data), 1u);
}

TEST(RoomGlyphShape, CircleIsTheInscribedEllipse) {
  const RoomGlyphShape shape{GlyphShape::circle(10, 10, 5), {20, 20}};
  const platform::Path path = shape.path(Rect(0, 0, 40, 40));
  platform::Path expected;
  // At scale 2 the centre is 20,20 and the radius 10, so the ellipse spans 10 to 30.
  expected.addEllipse(Rect(10, 10, 20, 20));
  EXPECT_EQ(describe(path), describe(expected));
}

TEST(RoomGlyphShape, RectIsRoundedOnlyWithARadius) {
  const RoomGlyphShape plain{GlyphShape::rect(2, 3, 10, 8, 0), {16, 16}};
  EXPECT_EQ(describe(plain.path(Rect(0, 0, 16, 16))), "M2,3 L12,3 L12,11 L2,11 Z");

  const RoomGlyphShape rounded{GlyphShape::rect(2, 3, 10, 8, 2), {16, 16}};
  platform::Path expected;
  // Scale 2 doubles the radius along with the position and size.
  expected.addRoundedRect(Rect(4, 6, 20, 16), 4);
  EXPECT_EQ(describe(rounded.path(Rect(0, 0, 32, 32))), describe(expected));
}

}  // namespace
}  // namespace vesk
