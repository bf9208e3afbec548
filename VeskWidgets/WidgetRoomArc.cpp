#include "VeskWidgets/WidgetRoomArc.hpp"

#include <algorithm>

namespace vesk {

using platform::Path;
using platform::Point;

Path WidgetRoomArcShape::path(const platform::Rect& rect) const {
  Path path;
  // Written so that a NaN side also gives the empty path.
  const double width = viewBox.width(), height = viewBox.height();
  if (!(width > 0) || !(height > 0)) return path;
  const double s = std::min(rect.width() / width, rect.height() / height);
  const double ox = rect.minX() + (rect.width() - width * s) * 0.5 - viewBox.minX() * s;
  const double oy = rect.minY() + (rect.height() - height * s) * 0.5 - viewBox.minY() * s;
  const auto at = [&](double x, double y) { return Point{ox + x * s, oy + y * s}; };

  path.moveTo(at(225, 444));
  path.curveTo(at(798, 444), at(395, 292), at(628, 292));
  // One unit up, so the right tip keeps a hairline of thickness.
  path.lineTo(at(798, 443));
  path.curveTo(at(225, 444), at(628, 378), at(395, 378));
  path.closeSubpath();
  return path;
}

platform::Shape WidgetRoomArcShape::shape() const {
  return platform::Shape::custom([arc = *this](platform::Rect rect) { return arc.path(rect); });
}

platform::View WidgetRoomArc::body() const {
  return platform::View::fill(WidgetRoomArcShape{viewBox}.shape(), color);
}

}  // namespace vesk
