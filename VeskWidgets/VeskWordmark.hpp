#pragma once

// The product's logotype at a given height, filled with the foreground colour
// its container sets, read by screen readers as the app's name.

#include "platform/draw/View.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk {

struct VeskWordmark {
  double height = 0;

  // The frame's width: height × 644 / 72, the outline's aspect.
  double width() const;

  // The outline filled even-odd, framed width() × height, with the label
  // "app_name" from `bundle`'s table "Localizable".
  platform::View body(const platform::Bundle& bundle) const;
};

}  // namespace vesk
