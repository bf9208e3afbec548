/*
 * Turns a glyph's shapes into stacked views at one uniform scale. `body` looks up a solid
 * counterpart first, and that choice decides both the view box and the list drawn: solid layers
 * with their roles and knockouts, or the outline's own shapes in `paint`. Both lists go through
 * `drawShape`, which strokes or fills one shape. The stack is then framed to the scaled box and
 * published together with the outline glyph.
 */
#include "VeskWidgets/VeskGlyph.hpp"

#include <algorithm>
#include <utility>

#include "VeskWidgets/RoomGlyphShape.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/RoomTagging.hpp"

namespace vesk {

using platform::Color;
using platform::View;

namespace {

platform::Shape placed(const GlyphShape& shape, platform::Size box) {
  return platform::Shape::custom(
      [glyphShape = RoomGlyphShape{shape, box}](platform::Rect rect) { return glyphShape.path(rect); });
}

// Stroke lengths are given in view box units, so width and dashes are multiplied by `s`: width 2
// at s = 0.5 becomes a line of 1. The miter limit is a ratio of lengths, so it stays unscaled.
platform::StrokeStyle strokeStyle(const GlyphStroke& stroke, double s) {
  platform::StrokeStyle style;
  style.lineWidth = stroke.width * s;
  switch (stroke.cap) {
    case GlyphStroke::Cap::butt: style.lineCap = platform::LineCap::butt; break;
    case GlyphStroke::Cap::round: style.lineCap = platform::LineCap::round; break;
    case GlyphStroke::Cap::square: style.lineCap = platform::LineCap::square; break;
  }
  switch (stroke.join) {
    case GlyphStroke::Join::miter: style.lineJoin = platform::LineJoin::miter; break;
    case GlyphStroke::Join::round: style.lineJoin = platform::LineJoin::round; break;
    case GlyphStroke::Join::bevel: style.lineJoin = platform::LineJoin::bevel; break;
  }
  style.miterLimit = 10;
  for (const double length : stroke.dash) style.dash.push_back(length * s);
  style.dashPhase = 0;
  return style;
}

// Reads `rgb` as 0xRRGGBB and ignores higher bits: 0xFF8000 gives 1, 128 / 255 (about 0.502) and
// 0.
Color fixedFill(std::uint32_t rgb) {
  return Color::srgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A stroke wins over a fill colour; without either the shape takes `style`.
View drawShape(const GlyphShape& shape, platform::Size box, double s, const Color& style, platform::FillRule rule) {
  if (shape.stroke) return View::stroke(placed(shape, box), style, strokeStyle(*shape.stroke, s));
  if (shape.fill) return View::fill(placed(shape, box), fixedFill(*shape.fill), platform::FillRule::nonZero);
  return View::fill(placed(shape, box), style, rule);
}

}  // namespace

VeskGlyph::VeskGlyph(Glyph glyph, Color paint, double size, std::optional<RoomFont::TextStyle> textStyle)
    : glyph(std::move(glyph)),
      paint(std::move(paint)),
      nominalSize(size),
      scaledSize(size),
      scales(textStyle.has_value()) {}

Color VeskGlyph::resolve(GlyphPaint role, VeskAccent accent) {
  switch (role) {
    case GlyphPaint::argon: return RoomPalette::accentFill(accent);
    case GlyphPaint::green: return RoomPalette::green();
    case GlyphPaint::white: return Color::white();
  }
  // Reached only by a value outside the enumerators above.
  return Color::white();
}

View VeskGlyph::body() const {
  const SolidGlyph* solid = SolidGlyph::counterpart(glyph);
  const platform::Size box = solid ? solid->viewBox : glyph.viewBox;
  const double size = scales ? scaledSize : nominalSize;
  const double longer = std::max(box.width, box.height);
  // For a 24 × 16 box at size 12, s is 0.5 and the frame 12 × 8. An empty box gives s = 0 and an
  // empty frame instead of a division by zero.
  const double s = longer > 0 ? size / longer : 0;

  std::vector<View> parts;
  View stack;
  if (solid) {
    for (const SolidGlyph::Layer& layer : solid->layers) {
      // A knockout erases by its alpha alone, so black serves merely as an opaque colour.
      const Color style = layer.knockout ? Color::black() : layer.paint ? resolve(*layer.paint, accent) : paint;
      const View drawn = drawShape(layer.shape, box, s, style,
                                   layer.evenOdd ? platform::FillRule::evenOdd : platform::FillRule::nonZero);
      // Layer order matters: a knockout cuts what was drawn before it, and later layers cover the
      // hole.
      parts.push_back(layer.knockout ? drawn.blendMode(platform::BlendMode::destinationOut) : drawn);
    }
    // Knockouts erase within this glyph's own group, never the room beneath it.
    stack = View::zstack(platform::Alignment::center(), std::move(parts)).compositingGroup();
  } else {
    for (const GlyphShape& shape : glyph.shapes) {
      parts.push_back(drawShape(shape, box, s, paint, platform::FillRule::nonZero));
    }
    stack = View::zstack(platform::Alignment::center(), std::move(parts));
  }
  return publishRoomGlyph(stack.frame(box.width * s, box.height * s, platform::Alignment::center()), glyph);
}

}  // namespace vesk
