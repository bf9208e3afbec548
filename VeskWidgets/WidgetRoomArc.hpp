#pragma once

// The status arc of the rooms: a thin crescent drawn in design coordinates
// and shown through a view box, the region of those coordinates to fit into
// the view. The rooms show the region (215, 311, 593 × 153) in 62 × 16.

#include "platform/draw/Color.hpp"
#include "platform/draw/Geometry.hpp"
#include "platform/draw/Path.hpp"
#include "platform/draw/Shape.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

struct WidgetRoomArcShape {
  platform::Rect viewBox;

  // The crescent with `viewBox` scaled uniformly to fit `rect` and centred in
  // it; empty when the view box has no area. Only the right tip has
  // thickness (one design unit); the left tip closes to a point.
  platform::Path path(const platform::Rect& rect) const;

  platform::Shape shape() const;
};

struct WidgetRoomArc {
  platform::Rect viewBox;
  platform::Color color;

  // The shape filled with `color` by the non-zero rule; it takes the whole
  // size it is offered.
  platform::View body() const;
};

}  // namespace vesk
