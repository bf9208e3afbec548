/*
 * Fits a fixed-size room into the offered space by one scale factor, worked out anew inside the
 * geometry reader.
 */
#include "VeskWidgets/WidgetRoomFit.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/MainQueue.hpp"

namespace vesk {

using platform::View;

// A 300 × 150 room offered 600 × 200 gets min(2, 1.33) = 1.33 and is drawn 400 × 200, leaving 100
// at either side.
double WidgetRoomFit::scale(platform::Size room, platform::Size available) {
  const auto positive = [](double v) { return v > 0; };
  if (!positive(room.width) || !positive(room.height) || !positive(available.width) ||
      !positive(available.height)) {
    return 1;
  }
  const double s = std::min(available.width / room.width, available.height / room.height);
  // Only an unbounded offer in both directions gets here; drawing at an
  // infinite scale would draw nothing sensible.
  return std::isfinite(s) ? s : 1;
}

View WidgetRoomFit::body() const {
  // The closure captures copies of the room size and content, so it can outlive this object.
  return View::geometryReader([room = room, content = content](platform::Size available,
                                                              const platform::FontLibrary& fonts,
                                                              const platform::Environment& environment) {
    platform::reportUnlessOnMainQueue("WidgetRoomFit", __LINE__);
    const View made = content ? content(fonts, environment) : View();
    return made.scaleEffect(scale(room, available)).frame(available.width, available.height);
  });
}

}  // namespace vesk
