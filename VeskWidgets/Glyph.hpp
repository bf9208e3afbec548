#pragma once

// Icons drawn from vector data held in the program. A `Glyph` is the outline
// form; a `SolidGlyph` is its filled counterpart, built from layers that may
// carry a fixed colour role or erase what lies beneath them. The catalogue's
// constants are built once, on first use, from any thread, and never change.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "VeskWidgets/GlyphShape.hpp"
#include "platform/draw/Geometry.hpp"

namespace vesk {

// Fixed colour roles a solid layer can ask for; the glyph view resolves them.
enum class GlyphPaint { argon, green, white };

struct Glyph {
  // Width and height of the design space: origin top left, y down.
  platform::Size viewBox;
  std::vector<GlyphShape> shapes;

  friend bool operator==(const Glyph&, const Glyph&) = default;

  // The catalogue name of the first row whose outline equals `glyph`.
  static std::optional<std::string_view> catalogueName(const Glyph& glyph);

  // The outline of each row of GlyphCatalogue.def, by the row's name.
#define VESK_GLYPH(name, draw) static const Glyph& name();
#include "VeskWidgets/GlyphCatalogue.def"
#undef VESK_GLYPH
};

struct SolidGlyph {
  struct Layer {
    GlyphShape shape;
    // Fill rule of a filled layer: even-odd when true, non-zero otherwise.
    bool evenOdd = false;
    // Erases what the earlier layers of the same glyph drew, wherever it covers them.
    bool knockout = false;
    // Absent: the paint of the view that draws the glyph.
    std::optional<GlyphPaint> paint;

    friend bool operator==(const Layer&, const Layer&) = default;
  };

  // Width and height of the design space: origin top left, y down.
  platform::Size viewBox;
  std::vector<Layer> layers;

  friend bool operator==(const SolidGlyph&, const SolidGlyph&) = default;

  // Every catalogue glyph paired with its solid form, in catalogue order.
  static const std::vector<std::pair<Glyph, SolidGlyph>>& counterparts();
  // The solid form of the first pair whose outline equals `glyph`, or null.
  // The pointer stays valid for the life of the process.
  static const SolidGlyph* counterpart(const Glyph& glyph);

  // The solid form of each row of GlyphCatalogue.def, by the row's name.
#define VESK_GLYPH(name, draw) static const SolidGlyph& name();
#include "VeskWidgets/GlyphCatalogue.def"
#undef VESK_GLYPH
};

}  // namespace vesk
