#pragma once

// The wrapper a room is handed in with its presentation. It adds no button,
// link or gesture: a tap on a room takes the widget host's default action
// (opening the app), whatever the presentation's action says.

#include <functional>

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class WidgetActionControl {
 public:
  WidgetActionControl(WidgetPresentation p, std::function<platform::View()> label)
      : p(std::move(p)), label(std::move(label)) {}

  // Carried for the room; the control itself never reads it.
  WidgetPresentation p;
  std::function<platform::View()> label;

  // Exactly the view `label` makes.
  platform::View body() const { return label ? label() : platform::View(); }
};

}  // namespace vesk
