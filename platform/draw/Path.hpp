#pragma once

// A vector path as a plain value: subpaths of lines and quadratic and cubic
// curves. Rectangles, rounded rectangles and ellipses are added as those
// elements, so a path is always a list of the five element kinds below and
// transforms apply to its points.

#include <vector>

#include "platform/draw/Geometry.hpp"

namespace vesk::platform {

class Path {
 public:
  enum class ElementKind { move, line, quadCurve, cubicCurve, close };
  struct Element {
    ElementKind kind;
    // move/line: points[0] is the end point; quadCurve: control, end;
    // cubicCurve: control 1, control 2, end; close: none.
    Point points[3];
    friend bool operator==(const Element& l, const Element& r) {
      if (l.kind != r.kind) return false;
      const int n = pointCount(l.kind);
      for (int i = 0; i < n; ++i) {
        if (!(l.points[i] == r.points[i])) return false;
      }
      return true;
    }
  };
  static int pointCount(ElementKind kind);

  void moveTo(Point p);
  void lineTo(Point p);
  void quadCurveTo(Point end, Point control);
  void curveTo(Point end, Point control1, Point control2);
  void closeSubpath();

  void addRect(const Rect& rect);
  void addEllipse(const Rect& rect);
  // Circular corners of the given radius, clamped to half the shorter side.
  void addRoundedRect(const Rect& rect, double cornerRadius);
  void addPath(const Path& other, const AffineTransform& transform = {});

  Path applying(const AffineTransform& transform) const;

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // The current point: the end of the last element, or the start of the
  // last subpath after a close.
  Point currentPoint() const { return current_; }
  bool hasCurrentPoint() const { return !elements_.empty(); }
  // The smallest rectangle holding every point, control points included.
  Rect boundingBox() const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  std::vector<Element> elements_;
  Point current_;
  Point subpathStart_;
};

}  // namespace vesk::platform
