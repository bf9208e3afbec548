/*
 * Plain value types for layout and drawing: points, sizes, proposals, rectangles and affine
 * transforms, computed in doubles with no rounding to pixels. A rectangle keeps its origin and
 * size as given, and its edge accessors sort out negative extents when asked. Transforms chain
 * through concatenating and map points through apply, so a caller can build one matrix and use it
 * for many points.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace vesk::platform {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A size a parent offers its child; an absent dimension asks for the child's
// ideal size in that dimension.
struct ProposedSize {
  std::optional<double> width;
  std::optional<double> height;
  friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

// The size may be negative: Rect(10, 0, -4, 5) has minX 6, maxX 10 and width() 4. Equality
// compares the stored values, so it differs from Rect(6, 0, 4, 5) although both cover the same
// area.
struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}

  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  double width() const { return std::abs(size.width); }
  double height() const { return std::abs(size.height); }
  bool isEmpty() const { return size.width == 0 || size.height == 0; }
  // Works from the sorted edges, so positive amounts move the sides inwards whatever the sign of
  // the stored size.
  Rect insetBy(double dx, double dy) const { return Rect(minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty, as the platform writes it.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // A positive angle turns the x axis towards the y axis, which looks clockwise where y grows
  // downwards.
  static AffineTransform rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }

  // First this transform, then `then`.
  AffineTransform concatenating(const AffineTransform& then) const {
    // Order matters: translation(10, 0) then scale(2, 2) sends x = 1 to 22, the other way round to
    // 12.
    return {a * then.a + b * then.c,       a * then.b + b * then.d,
            c * then.a + d * then.c,       c * then.b + d * then.d,
            tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace vesk::platform
