#pragma once

// The medium room (338 by 158 design points). Signed out: wordmark,
// signed-out text and sign-in prompt, centred. Signed in: the header
// wordmark over three columns: status arc and label, a hairline divider,
// and the favourites column with its eyebrow and location rows.

#include <string>

#include "VeskWidgets/MacMediumWidgetRoomProps.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class MacMediumWidgetRoomLayout {
 public:
  explicit MacMediumWidgetRoomLayout(MacMediumWidgetRoomProps props) : props(std::move(props)) {}

  MacMediumWidgetRoomProps props;

  // The card in the settings' accent (arc, sign-in capsule, flags) and
  // language; texts are measured on `fonts`, which must be the library the
  // tree is laid out with. Built on the main thread: a build on any other
  // thread is reported on standard error, once, and drawn all the same.
  platform::View body(const platform::FontLibrary& fonts, const RoomSettings& settings) const;

  // The id of instance `k` of an element that `n` rows have: the plain id
  // when n < 2, else id + "[k]".
  static std::string indexedId(const std::string& id, int n, int k);
};

}  // namespace vesk
