#pragma once

// Shapes as views use them: an outline that fills whatever rectangle layout
// gives it. Built-in shapes can be inset (grown with a negative amount);
// a custom shape is a function from the rectangle to a path and ignores
// insets, as a plain path does on the platform.

#include <functional>
#include <vector>

#include "platform/draw/Path.hpp"

namespace vesk::platform {

enum class RoundedCornerStyle { circular, continuous };
enum class FillRule { nonZero, evenOdd };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  double miterLimit = 10;
  std::vector<double> dash;
  double dashPhase = 0;
};

class Shape {
 public:
  enum class Kind { rectangle, roundedRectangle, capsule, circle, custom };

  static Shape rectangle();
  static Shape roundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous);
  static Shape capsule(RoundedCornerStyle style = RoundedCornerStyle::continuous);
  static Shape circle();
  static Shape custom(std::function<Path(Rect)> pathInRect);

  // Shrinks the shape by `amount` on every side (a rounded rectangle's
  // corner radius shrinks with it); a negative amount grows it.
  Shape inset(double amount) const;

  Kind kind() const { return kind_; }
  double insetAmount() const { return inset_; }
  Path path(Rect rect) const;

 private:
  Kind kind_ = Kind::rectangle;
  double radius_ = 0;
  RoundedCornerStyle style_ = RoundedCornerStyle::circular;
  double inset_ = 0;
  std::function<Path(Rect)> custom_;
};

// A rounded rectangle whose corners ease into the straight edges (the
// platform's "continuous" corners): each corner spans 1.52866 radii along
// both edges. The radius is limited so the corners never overlap.
void addContinuousRoundedRect(Path& path, const Rect& rect, double cornerRadius);

}  // namespace vesk::platform
