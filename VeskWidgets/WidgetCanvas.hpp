#pragma once

// The widget's container background. The small family shows the room's own
// surface colour; every other family the app's page background (the theme
// token "bg"), dark or light with the appearance it is drawn in.

#include "VeskWidgets/WidgetFamily.hpp"
#include "platform/draw/Color.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

struct WidgetCanvas {
  WidgetFamily family = WidgetFamily::systemSmall;

  // RoomPalette::surface() for the small family, else the Dark `bg` token in
  // a dark appearance and the Light one in a light appearance.
  platform::Color color() const;

  // The colour, taking the whole size it is offered.
  platform::View body() const;
};

}  // namespace vesk
