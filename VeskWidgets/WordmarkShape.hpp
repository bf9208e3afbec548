#pragma once

// The logotype's outline: six closed polygons in a 644 by 72 design rectangle
// at (184, 500), meant to be filled with the even-odd rule. `path` stretches
// the outline to fill the rectangle it is given (the axes scale
// independently; the wordmark view keeps the 644:72 aspect).

#include <vector>

#include "platform/draw/Geometry.hpp"
#include "platform/draw/Path.hpp"

namespace vesk {

struct WordmarkShape {
  static constexpr platform::Rect designRect{184, 500, 644, 72};

  // The polygons in design coordinates, in drawing order.
  static const std::vector<std::vector<platform::Point>>& polygons();

  platform::Path path(const platform::Rect& rect) const;
};

}  // namespace vesk
