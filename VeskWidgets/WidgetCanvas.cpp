/*
 * Picks the background colour by family and draws it as a plain colour view; outside the small
 * family the colour follows the appearance.
 */
#include "VeskWidgets/WidgetCanvas.hpp"

#include "VeskKit/foundations/VeskTokens.hpp"
#include "VeskWidgets/RoomPalette.hpp"

namespace vesk {

platform::Color WidgetCanvas::color() const {
  if (family == WidgetFamily::systemSmall) return RoomPalette::surface();
  return platform::Color::dynamic(RoomPalette::rgba(VeskTokens::Light::bg), RoomPalette::rgba(VeskTokens::Dark::bg));
}

platform::View WidgetCanvas::body() const { return platform::View::color(color()); }

}  // namespace vesk
