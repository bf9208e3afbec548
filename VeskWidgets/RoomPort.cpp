/*
 * Splits an element's shadow layers into rings and drop shadows and applies the two groups in
 * turn. roomShadows wraps the view in the drop shadows first and overlays the rings afterwards, so
 * the rings cast no shadow of their own. Both groups are walked from the last layer to the first,
 * because whatever is added later ends up in front or outermost.
 */
#include "VeskWidgets/RoomPort.hpp"

#include <algorithm>

namespace vesk {

using platform::Color;
using platform::Path;
using platform::Rect;
using platform::Shape;
using platform::View;

namespace {

void addCapsule(Path& path, const Rect& rect) {
  // The capsule path of a shape, so the band's edges meet the element's own capsule exactly.
  path.addPath(Shape::capsule(platform::RoundedCornerStyle::continuous).path(rect));
}

platform::StrokeStyle ringStroke(double width) {
  platform::StrokeStyle style;
  style.lineWidth = width;
  style.lineCap = platform::LineCap::butt;
  style.lineJoin = platform::LineJoin::miter;
  style.miterLimit = 10;
  return style;
}

View ring(const RoomShadowLayer& layer, const Shape& shape) {
  const Color color = layer.color.opacity(layer.opacity);
  if (shape.kind() == Shape::Kind::capsule) {
    // The inner outline lies inside the outer one, so even-odd counts its area twice and leaves it
    // empty; only the band is painted.
    return View::fill(RoomRingBand{layer.spread, layer.inset}.shape(), color, platform::FillRule::evenOdd);
  }
  if (layer.inset) return View::strokeBorder(shape, color, ringStroke(layer.spread));
  // A stroke is centred on its path, so the outline is first grown by half the width: a spread of
  // 2 moves it out by 1, and the stroke covers 0 to 2 outside the element.
  return View::stroke(shape.inset(-0.5 * layer.spread), color, ringStroke(layer.spread));
}

}  // namespace

Path RoomRingBand::path(const Rect& rect) const {
  Path band;
  if (inner) {
    addCapsule(band, rect);
    // The size stops at zero when the spread is too large: a width of 10 with a spread of 6 gives
    // 0, not -2.
    addCapsule(band, Rect(rect.minX() + spread, rect.minY() + spread, std::max(0.0, rect.width() - 2 * spread),
                          std::max(0.0, rect.height() - 2 * spread)));
  } else {
    addCapsule(band, Rect(rect.minX() - spread, rect.minY() - spread, rect.width() + 2 * spread,
                          rect.height() + 2 * spread));
    addCapsule(band, rect);
  }
  return band;
}

Shape RoomRingBand::shape() const {
  return Shape::custom([band = *this](Rect rect) { return band.path(rect); });
}

View RoomRings::body() const {
  std::vector<View> rings;
  rings.reserve(layers.size());
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) rings.push_back(ring(*it, shape));
  return View::zstack(platform::Alignment::center(), std::move(rings));
}

View RoomDropShadows::body(const View& content) const {
  View result = content;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    result = result.shadow(it->color.opacity(it->opacity), it->blur * 0.5, it->x, it->y);
  }
  return result;
}

View roomShadows(const View& view, const std::optional<std::vector<RoomShadowLayer>>& layers, const Shape& shape) {
  if (!layers || layers->empty()) return view;
  std::vector<RoomShadowLayer> rings;
  std::vector<RoomShadowLayer> drops;
  // Layers keep their listed order within each group.
  for (const RoomShadowLayer& layer : *layers) (layer.isRing() ? rings : drops).push_back(layer);
  const View shadowed = RoomDropShadows{std::move(drops)}.body(view);
  if (rings.empty()) return shadowed;
  return shadowed.overlay(RoomRings{std::move(rings), shape}.body(), platform::Alignment::center());
}

}  // namespace vesk
