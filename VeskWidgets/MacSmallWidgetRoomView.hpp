#pragma once

// The small family's room: the presentation turned into the small layout's
// props, drawn at its design size and fitted into the widget.

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "VeskWidgets/MacSmallWidgetRoomProps.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class MacSmallWidgetRoomView {
 public:
  explicit MacSmallWidgetRoomView(WidgetPresentation p) : p(std::move(p)) {}

  WidgetPresentation p;

  // Fills the offered space; the room keeps its proportions, centred. Drawn
  // with the RoomSettings of the environment it is laid out in.
  platform::View body() const;

  static MacSmallWidgetRoomProps props(const WidgetPresentation& p);
};

}  // namespace vesk
