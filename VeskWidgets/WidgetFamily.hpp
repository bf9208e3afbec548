#pragma once

// The sizes the widget host may draw a widget in. The status widget offers
// the small and the medium one; the host may still pass another.

namespace vesk {

enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

}  // namespace vesk
