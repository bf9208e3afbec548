#pragma once

// The view that places a catalogue glyph in a room: the solid counterpart
// when the catalogue pairs one, else the outline's own shapes, sized so the
// longer side of the drawn view box is the requested size. Solid layers
// resolve their colour roles and knockout layers cut through this glyph
// only. The outline glyph it was given is published for the nearest tagged
// room element to claim.

#include <optional>

#include "VeskKit/foundations/VeskAccent.hpp"
#include "VeskWidgets/Glyph.hpp"
#include "VeskWidgets/RoomFont.hpp"
#include "platform/draw/Color.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

struct VeskGlyph {
  Glyph glyph;
  // The fill of shapes and layers without a colour of their own.
  platform::Color paint;
  double nominalSize = 0;
  // The size relative to a text style; desktop text styles do not scale, so
  // this equals the nominal size.
  double scaledSize = 0;
  bool scales = false;
  // The accent the `argon` role of solid layers stands for.
  VeskAccent accent = defaultVeskAccent;

  VeskGlyph(Glyph glyph, platform::Color paint, double size,
            std::optional<RoomFont::TextStyle> textStyle = std::nullopt);

  platform::View body() const;

  // The colour a solid layer's role stands for: `argon` is `accent`'s fill.
  static platform::Color resolve(GlyphPaint role, VeskAccent accent);
};

}  // namespace vesk
