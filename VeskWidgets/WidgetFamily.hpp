#pragma once

// The sizes the widget host may draw a widget in. The status widget offers
// the small and the medium one; the host may still pass another.

#include "platform/draw/WidgetKit.hpp"

namespace vesk {

using WidgetFamily = platform::WidgetFamily;

}  // namespace vesk
