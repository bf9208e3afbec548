#pragma once

// The medium family's room: the presentation turned into the medium
// layout's props, drawn at its design size and fitted into the widget.

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "VeskWidgets/MacMediumWidgetRoomProps.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class MacMediumWidgetRoomView {
 public:
  explicit MacMediumWidgetRoomView(WidgetPresentation p) : p(std::move(p)) {}

  WidgetPresentation p;

  // Fills the offered space; the room keeps its proportions, centred. Drawn
  // with the RoomSettings of the environment it is laid out in.
  platform::View body() const;

  // The props of a presentation. The current row is drawn in the fill of
  // the settings' accent; the fastest row's label is in their language.
  // Called on the main thread: each row built on any other thread is
  // reported on standard error and built all the same.
  static MacMediumWidgetRoomProps props(const WidgetPresentation& p, const RoomSettings& settings);
};

}  // namespace vesk
