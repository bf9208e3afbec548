#pragma once

// The medium family's room: the presentation turned into the medium
// layout's props, drawn at its design size and fitted into the widget.

#include "VeskKit/foundations/VeskAccent.hpp"
#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "VeskWidgets/MacMediumWidgetRoomProps.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class MacMediumWidgetRoomView {
 public:
  explicit MacMediumWidgetRoomView(WidgetPresentation p) : p(std::move(p)) {}

  WidgetPresentation p;

  // Fills the offered space; the room keeps its proportions, centred.
  platform::View body() const;

  // The props of a presentation. The current row is drawn in the accent
  // fill of roomAccent(), or of `accent` where given.
  static MacMediumWidgetRoomProps props(const WidgetPresentation& p);
  static MacMediumWidgetRoomProps props(const WidgetPresentation& p, VeskAccent accent);
};

}  // namespace vesk
