/*
 * Builds vector paths by appending elements, and keeps two points beside them: where the path now
 * ends and where its current subpath began. Rectangles, ellipses and rounded rectangles go through
 * the same move, line and curve calls, while addPath appends transformed copies directly and
 * updates both points itself. Code that adds elements has to keep these points in step, since a
 * close returns to the subpath's start.
 */
#include "platform/draw/Path.hpp"

#include <algorithm>
#include <limits>

namespace vesk::platform {

namespace {
// Control-point distance for a quarter circle drawn as one cubic curve.
constexpr double kappa = 0.5522847498307936;
}  // namespace

// Tells how many entries of an element's points array are in use; loops over the points stop
// there.
int Path::pointCount(ElementKind kind) {
  switch (kind) {
    case ElementKind::move:
    case ElementKind::line: return 1;
    case ElementKind::quadCurve: return 2;
    case ElementKind::cubicCurve: return 3;
    case ElementKind::close: return 0;
  }
  return 0;
}

void Path::moveTo(Point p) {
  elements_.push_back({ElementKind::move, {p}});
  current_ = subpathStart_ = p;
}

void Path::lineTo(Point p) {
  elements_.push_back({ElementKind::line, {p}});
  current_ = p;
}

// The end comes first in the arguments but last in the element, which lets addPath find any end
// point at pointCount - 1.
void Path::quadCurveTo(Point end, Point control) {
  elements_.push_back({ElementKind::quadCurve, {control, end}});
  current_ = end;
}

void Path::curveTo(Point end, Point control1, Point control2) {
  elements_.push_back({ElementKind::cubicCurve, {control1, control2, end}});
  current_ = end;
}

void Path::closeSubpath() {
  elements_.push_back({ElementKind::close, {}});
  current_ = subpathStart_;
}

// Uses the sorted edges, so a rectangle with a negative size gives the same path as its positive
// equivalent.
void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  closeSubpath();
}

// Four quarter curves, starting at the greatest x and passing through the greatest y first.
// Control points lie kappa times the radius along the tangent: about 27.6 for a radius of 50.
void Path::addEllipse(const Rect& r) {
  const double cx = r.midX(), cy = r.midY();
  const double rx = r.width() / 2, ry = r.height() / 2;
  const double ox = rx * kappa, oy = ry * kappa;
  moveTo({cx + rx, cy});
  curveTo({cx, cy + ry}, {cx + rx, cy + oy}, {cx + ox, cy + ry});
  curveTo({cx - rx, cy}, {cx - ox, cy + ry}, {cx - rx, cy + oy});
  curveTo({cx, cy - ry}, {cx - rx, cy - oy}, {cx - ox, cy - ry});
  curveTo({cx + rx, cy}, {cx + ox, cy - ry}, {cx + rx, cy - oy});
  closeSubpath();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius) {
  // width() and height() are absolute values, so the upper limit is not below zero, as std::clamp
  // requires. For 40 by 20, a radius of 15 becomes 10, and the left and right edges shrink to
  // zero-length lines.
  const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    addRect(r);
    return;
  }
  const double k = radius * kappa;
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  moveTo({x0 + radius, y0});
  lineTo({x1 - radius, y0});
  curveTo({x1, y0 + radius}, {x1 - radius + k, y0}, {x1, y0 + radius - k});
  lineTo({x1, y1 - radius});
  curveTo({x1 - radius, y1}, {x1, y1 - radius + k}, {x1 - radius + k, y1});
  lineTo({x0 + radius, y1});
  curveTo({x0, y1 - radius}, {x0 + radius - k, y1}, {x0, y1 - radius + k});
  lineTo({x0, y0 + radius});
  curveTo({x0 + radius, y0}, {x0, y0 + radius - k}, {x0 + radius - k, y0});
  closeSubpath();
}

void Path::addPath(const Path& other, const AffineTransform& transform) {
  for (const Element& e : other.elements_) {
    Element copy = e;
    // Mapping the control points maps the whole curve, since the transform is affine, so curves
    // need no subdividing.
    for (int i = 0; i < pointCount(e.kind); ++i) copy.points[i] = transform.apply(e.points[i]);
    elements_.push_back(copy);
    switch (copy.kind) {
      case ElementKind::move: current_ = subpathStart_ = copy.points[0]; break;
      case ElementKind::close: current_ = subpathStart_; break;
      default: current_ = copy.points[pointCount(copy.kind) - 1];
    }
  }
}

Path Path::applying(const AffineTransform& transform) const {
  Path out;
  out.addPath(*this, transform);
  return out;
}

Rect Path::boundingBox() const {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  for (const Element& e : elements_) {
    for (int i = 0; i < pointCount(e.kind); ++i) {
      minX = std::min(minX, e.points[i].x);
      minY = std::min(minY, e.points[i].y);
      maxX = std::max(maxX, e.points[i].x);
      maxY = std::max(maxY, e.points[i].y);
    }
  }
  // The limits are still inverted when no point was seen, as in an empty path; the answer is then
  // a zero rectangle instead of an infinite one.
  if (minX > maxX) return {};
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace vesk::platform
