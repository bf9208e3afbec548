/*
 * Both helpers walk a path's elements in order. One gives a string that tests can compare and read
 * in a failure message, the other a rectangle, for which it has to track the current point because
 * each curve starts where the previous element ended.
 */
#pragma once

// Test helpers: a path written out as compact text, and its tight bounds.

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/draw/Path.hpp"

namespace vesk::testing {

inline std::string describe(const platform::Path& path) {
  using Kind = platform::Path::ElementKind;
  std::string out;
  for (const auto& e : path.elements()) {
    if (!out.empty()) out += ' ';
    // Ten significant digits hide rounding noise from scaling. Adding 0.0 turns a negative zero
    // into a plain zero, so that equal points can't differ as "-0" and "0".
    const auto p = [&](int i) { return fmt::format("{:.10g},{:.10g}", e.points[i].x + 0.0, e.points[i].y + 0.0); };
    switch (e.kind) {
      case Kind::move: out += "M" + p(0); break;
      case Kind::line: out += "L" + p(0); break;
      case Kind::quadCurve: out += "Q" + p(0) + " " + p(1); break;
      case Kind::cubicCurve: out += "C" + p(0) + " " + p(1) + " " + p(2); break;
      case Kind::close: out += "Z"; break;
    }
  }
  return out;
}

// Bounds of the drawn outline (curves sampled, control points excluded), which
// is what has to fit inside a glyph's view box.
inline platform::Rect tightBounds(const platform::Path& path) {
  using Kind = platform::Path::ElementKind;
  // The limits start inverted, so the first point added replaces all four.
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  const auto add = [&](platform::Point p) {
    minX = std::min(minX, p.x); minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x); maxY = std::max(maxY, p.y);
  };
  platform::Point current;
  platform::Point start;
  for (const auto& e : path.elements()) {
    switch (e.kind) {
      // The start is kept because a later close returns the current point to it.
      case Kind::move: current = start = e.points[0]; add(current); break;
      case Kind::line: current = e.points[0]; add(current); break;
      case Kind::quadCurve:
        // Sampling begins at 1 because t = 0 is the current point, already counted, and ends with
        // t = 1, the end point itself. A curve from 0,0 to 20,0 with its control point at 10,20
        // reaches only y 10, at t = 0.5.
        for (int i = 1; i <= 32; ++i) {
          const double t = i / 32.0, u = 1 - t;
          add({u * u * current.x + 2 * u * t * e.points[0].x + t * t * e.points[1].x,
               u * u * current.y + 2 * u * t * e.points[0].y + t * t * e.points[1].y});
        }
        current = e.points[1];
        break;
      case Kind::cubicCurve:
        for (int i = 1; i <= 32; ++i) {
          const double t = i / 32.0, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          add({a * current.x + b * e.points[0].x + c * e.points[1].x + d * e.points[2].x,
               a * current.y + b * e.points[0].y + c * e.points[1].y + d * e.points[2].y});
        }
        current = e.points[2];
        break;
      case Kind::close: current = start; break;
    }
  }
  // A path without points leaves the limits inverted; it gets a default rectangle, not one with
  // infinite sides.
  if (minX > maxX) return {};
  return platform::Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace vesk::testing
