#pragma once

// One glyph shape placed into a drawing rectangle: scaled uniformly from its
// glyph's view box and anchored at the rectangle's top-left corner (not
// centred in the free space). Path data comes from the process-wide cache,
// so this may be called from any thread.

#include "VeskWidgets/GlyphShape.hpp"
#include "platform/draw/Geometry.hpp"
#include "platform/draw/Path.hpp"

namespace vesk {

struct RoomGlyphShape {
  GlyphShape shape;
  platform::Size viewBox;

  platform::Path path(const platform::Rect& rect) const;
};

}  // namespace vesk
