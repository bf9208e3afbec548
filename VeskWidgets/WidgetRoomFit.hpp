#pragma once

// Scales a room laid out at its fixed design size into whatever space the
// widget offers: uniformly, about the room's centre, so the room never
// stretches and keeps equal margins in the dimension that does not set the
// scale. The room is laid out once at its design size and only drawn larger
// or smaller.

#include <functional>

#include "platform/draw/Geometry.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class WidgetRoomFit {
 public:
  // What makes the room, framed at `room`, from the fonts it is laid out with
  // and the environment it inherits.
  using Content = std::function<platform::View(const platform::FontLibrary&, const platform::Environment&)>;

  // `content` is called during layout, anew whenever the offered size
  // changes, on the main thread: a layout on any other thread is reported on
  // standard error, once, and drawn all the same.
  WidgetRoomFit(platform::Size room, Content content) : room(room), content(std::move(content)) {}

  platform::Size room;
  Content content;

  // min(W / room width, H / room height), or 1 when any of the four is not
  // greater than 0 (NaN included) or the result is not finite.
  static double scale(platform::Size room, platform::Size available);

  // Takes the whole offered size and centres the scaled room in it.
  platform::View body() const;
};

}  // namespace vesk
