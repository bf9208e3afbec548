/*
 * Turns a shape description into an outline for a given rectangle. The factories only record a
 * kind and its parameters, and `inset` returns a changed copy, so geometry first appears when
 * `path` is called. That applies the stored inset to the rectangle and emits the outline by kind.
 */
#include "platform/draw/Shape.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk::platform {

namespace {

constexpr double kExtent = 1.52866483;

}  // namespace

Shape Shape::rectangle() { return Shape(); }

Shape Shape::roundedRectangle(double cornerRadius, RoundedCornerStyle style) {
  Shape s;
  s.kind_ = Kind::roundedRectangle;
  s.radius_ = cornerRadius;
  s.style_ = style;
  return s;
}

Shape Shape::capsule(RoundedCornerStyle style) {
  Shape s;
  s.kind_ = Kind::capsule;
  s.style_ = style;
  return s;
}

Shape Shape::circle() {
  Shape s;
  s.kind_ = Kind::circle;
  return s;
}

Shape Shape::custom(std::function<Path(Rect)> pathInRect) {
  Shape s;
  s.kind_ = Kind::custom;
  s.custom_ = std::move(pathInRect);
  return s;
}

Shape Shape::inset(double amount) const {
  Shape s = *this;
  // Insets add up, so 2 and then 3 shrink each side by 5.
  if (kind_ != Kind::custom) s.inset_ += amount;
  return s;
}

void addContinuousRoundedRect(Path& path, const Rect& rect, double cornerRadius) {
  // Two corners share each edge, so one may take at most half the shorter side. In a 100 by 40
  // rectangle a radius of 20 is cut to 20 / 1.52866, about 13.08.
  const double r = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2 / kExtent);
  if (r <= 0) {
    path.addRect(rect);
    return;
  }
  // One corner in radii: `back` along the edge arriving at the corner,
  // `on` along the edge leaving it.
  struct Corner {
    Point c;
    Point u;  // direction of travel along the arriving edge
    Point v;  // direction of travel along the leaving edge
  };
  const double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
  const Corner corners[4] = {
      {{x1, y0}, {1, 0}, {0, 1}},
      {{x1, y1}, {0, 1}, {-1, 0}},
      {{x0, y1}, {-1, 0}, {0, -1}},
      {{x0, y0}, {0, -1}, {1, 0}},
  };
  for (int i = 0; i < 4; ++i) {
    const Corner& k = corners[i];
    // For the corner at (100, 0) with `r` 10, p(1, 0) is (90, 0) and p(0, 1) is (100, 10).
    auto p = [&](double back, double on) {
      return Point{k.c.x - k.u.x * back * r + k.v.x * on * r, k.c.y - k.u.y * back * r + k.v.y * on * r};
    };
    if (i == 0) {
      path.moveTo(p(kExtent, 0));
    } else {
      path.lineTo(p(kExtent, 0));
    }
    // The curves are symmetric about the corner's diagonal: the third is the first run backwards
    // with `back` and `on` swapped. Their constants must change together.
    path.curveTo(p(0.63149399, 0.07491100), p(1.08849323, 0), p(0.86840689, 0));
    path.curveTo(p(0.07491100, 0.63149399), p(0.37282392, 0.16905899), p(0.16905899, 0.37282392));
    path.curveTo(p(0, kExtent), p(0, 0.86840689), p(0, 1.08849323));
  }
  path.closeSubpath();
}

Path Shape::path(Rect rect) const {
  Path path;
  if (kind_ == Kind::custom) {
    if (custom_) path = custom_(rect);
    return path;
  }
  // An inset beyond half a side collapses it to 0 instead of a negative length.
  const Rect r(rect.minX() + inset_, rect.minY() + inset_, std::max(0.0, rect.width() - 2 * inset_),
               std::max(0.0, rect.height() - 2 * inset_));
  switch (kind_) {
    case Kind::rectangle: path.addRect(r); break;
    case Kind::roundedRectangle: {
      // A radius of 12 inset by 4 becomes 8, and inset by -4 becomes 16.
      const double radius = std::max(0.0, radius_ - inset_);
      if (style_ == RoundedCornerStyle::continuous) {
        addContinuousRoundedRect(path, r, radius);
      } else {
        path.addRoundedRect(r, radius);
      }
      break;
    }
    case Kind::capsule:
      // At half the shorter side the continuous corner cannot ease in; the
      // platform draws such a capsule as a stadium too.
      path.addRoundedRect(r, std::min(r.width(), r.height()) / 2);
      break;
    case Kind::circle: {
      const double d = std::min(r.width(), r.height());
      path.addEllipse(Rect(r.midX() - d / 2, r.midY() - d / 2, d, d));
      break;
    }
    case Kind::custom: break;
  }
  return path;
}

}  // namespace vesk::platform
