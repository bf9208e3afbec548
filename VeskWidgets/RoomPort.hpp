#pragma once

// Layered box shadows in the view tree. An element of a room lists its shadow
// layers as a style sheet's box-shadow does (offset, blur, spread, inset,
// colour); hairline rings (no blur, no offset, a spread) are drawn as bands
// around or inside the element's outline and everything else as a drop
// shadow.

#include <optional>
#include <vector>

#include "platform/draw/Color.hpp"
#include "platform/draw/Path.hpp"
#include "platform/draw/Shape.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

struct RoomShadowLayer {
  platform::Color color;
  // Multiplies the colour's opacity.
  double opacity = 1;
  double x = 0;
  double y = 0;
  double blur = 0;
  double spread = 0;
  bool inset = false;

  // Exactly zero blur and offset with a positive spread; a NaN anywhere
  // there makes a drop layer.
  bool isRing() const { return blur == 0 && x == 0 && y == 0 && spread > 0; }

  // NaN members make two layers unequal.
  friend bool operator==(const RoomShadowLayer&, const RoomShadowLayer&) = default;
};

// The band between two continuous capsules: outside the rectangle (grown by
// `spread`) or inside it (shrunk by `spread`). Filled even-odd.
struct RoomRingBand {
  double spread = 0;
  bool inner = false;

  platform::Path path(const platform::Rect& rect) const;
  platform::Shape shape() const;
};

// One ring per layer, the first layer in front, centred on the element.
struct RoomRings {
  std::vector<RoomShadowLayer> layers;
  platform::Shape shape;

  platform::View body() const;
};

// The drop layers as nested shadows: the first layer's shadow is outermost
// and is cast by the content together with the inner shadows. Spread and
// inset play no part.
struct RoomDropShadows {
  std::vector<RoomShadowLayer> layers;

  platform::View body(const platform::View& content) const;
};

// `view` unchanged when the list is absent or empty; otherwise the drop
// shadows applied to it and the rings laid over it, centred.
platform::View roomShadows(const platform::View& view, const std::optional<std::vector<RoomShadowLayer>>& layers,
                           const platform::Shape& shape);

}  // namespace vesk
