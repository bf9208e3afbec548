#include "VeskWidgets/WordmarkShape.hpp"

namespace vesk {

using platform::AffineTransform;
using platform::Path;
using platform::Point;

const std::vector<std::vector<Point>>& WordmarkShape::polygons() {
  // V, the E's bracket and its floating bar, S, the K's stem and its arms.
  // The E's bar and the K's arms stand off by the same small gap, so no two
  // polygons overlap (the outline is filled even-odd).
  static const std::vector<std::vector<Point>> outline{
      {{184, 500}, {200.45, 500}, {246, 558.78}, {291.55, 500}, {308, 500}, {252.2, 572}, {239.8, 572}},
      {{372, 500}, {476, 500}, {476, 513}, {385, 513}, {385, 559}, {476, 559}, {476, 572}, {372, 572}},
      {{391, 529.5}, {468, 529.5}, {468, 542.5}, {391, 542.5}},
      {{540, 500}, {650, 500}, {650, 513}, {553, 513}, {553, 529.5}, {650, 529.5}, {650, 572}, {540, 572}, {540, 559}, {637, 559}, {637, 542.5}, {540, 542.5}},
      {{714, 500}, {727, 500}, {727, 572}, {714, 572}},
      {{733, 534.45}, {799.68, 500}, {828, 500}, {758.32, 536}, {828, 572}, {799.68, 572}, {733, 537.55}},
  };
  return outline;
}

Path WordmarkShape::path(const platform::Rect& rect) const {
  Path outline;
  for (const auto& polygon : polygons()) {
    outline.moveTo(polygon.front());
    for (std::size_t i = 1; i < polygon.size(); ++i) outline.lineTo(polygon[i]);
    outline.closeSubpath();
  }
  const AffineTransform placement =
      AffineTransform::translation(-designRect.origin.x, -designRect.origin.y)
          .concatenating(AffineTransform::scale(rect.width() / designRect.size.width,
                                                rect.height() / designRect.size.height))
          .concatenating(AffineTransform::translation(rect.minX(), rect.minY()));
  return outline.applying(placement);
}

}  // namespace vesk
