/*
 * Turns a glyph's geometry into a path in view-box coordinates, then scales and moves it into the
 * target rectangle.
 */
#include "VeskWidgets/RoomGlyphShape.hpp"

#include <algorithm>

#include "VeskWidgets/SVGPath.hpp"

namespace vesk {

using platform::AffineTransform;
using platform::Path;

namespace {

// The shape in view-box coordinates.
Path unplacedPath(const GlyphShape& shape) {
  // Path data is parsed and returned at once; the circle and rectangle cases fill the path below.
  if (const auto* data = std::get_if<GlyphShape::Path>(&shape.geometry)) return SVGPath::path(data->data);
  Path path;
  if (const auto* circle = std::get_if<GlyphShape::Circle>(&shape.geometry)) {
    const double r = circle->radius;
    path.addEllipse(platform::Rect(circle->centerX - r, circle->centerY - r, 2 * r, 2 * r));
  } else if (const auto* rect = std::get_if<GlyphShape::Rect>(&shape.geometry)) {
    const platform::Rect frame(rect->x, rect->y, rect->width, rect->height);
    // A radius of zero or less gives square corners.
    if (rect->cornerRadius > 0) path.addRoundedRect(frame, rect->cornerRadius);
    else path.addRect(frame);
  }
  return path;
}

}  // namespace

Path RoomGlyphShape::path(const platform::Rect& rect) const {
  // The smaller ratio keeps the proportions: a 24 by 24 view box in 48 by 36 gives 1.5. Both
  // view-box sides must be nonzero.
  const double s = std::min(rect.width() / viewBox.width, rect.height() / viewBox.height);
  // Scaling first leaves the offset unscaled. The glyph sits at the rectangle's minimum corner,
  // with spare room on the far side.
  const AffineTransform placement =
      AffineTransform::scale(s, s).concatenating(AffineTransform::translation(rect.minX(), rect.minY()));
  return unplacedPath(shape).applying(placement);
}

}  // namespace vesk
