#pragma once

// The small room (158 by 158 design points). Signed out: wordmark,
// signed-out text and sign-in prompt, centred. Signed in: the header
// wordmark, the status arc and label in the middle, and the region row
// with the flag and city at the bottom.

#include "VeskWidgets/MacSmallWidgetRoomProps.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class MacSmallWidgetRoomLayout {
 public:
  explicit MacSmallWidgetRoomLayout(MacSmallWidgetRoomProps props) : props(std::move(props)) {}

  MacSmallWidgetRoomProps props;

  // The card in the settings' accent (arc, sign-in capsule, flags) and
  // language; texts are measured on `fonts`, which must be the library the
  // tree is laid out with. Built on the main thread: a build on any other
  // thread is reported on standard error, once, and drawn all the same.
  platform::View body(const platform::FontLibrary& fonts, const RoomSettings& settings) const;
};

}  // namespace vesk
