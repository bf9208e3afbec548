/*
 * Describes the status widget to the host and composes its content. `content` lets the family view
 * pick a room, lays the canvas of the same family behind it and sets the inherited foreground
 * around both.
 */
#include "VeskWidgets/VeskWidgets.hpp"

#include "VeskKit/foundations/LanguageOverride.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskWidgets/MacMediumWidgetRoomView.hpp"
#include "VeskWidgets/MacSmallWidgetRoomView.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/WidgetCanvas.hpp"

namespace vesk {

platform::View VeskWidgetFamilyView::body() const {
  if (family == platform::WidgetFamily::systemMedium) return MacMediumWidgetRoomView(entry.presentation).body();
  return MacSmallWidgetRoomView(entry.presentation).body();
}

StaticConfiguration VeskStatusWidget::configuration() const {
  // The family list is built on the first call and copied into each configuration, while the
  // display name is looked up on every call. The final `true` turns the host's content margins
  // off.
  static const std::vector<platform::WidgetFamily> families = {platform::WidgetFamily::systemSmall,
                                                               platform::WidgetFamily::systemMedium};
  return StaticConfiguration{kind, localized(VeskStringKey::widget_brand_label, *LanguageOverride::shared()->bundle()),
                             families, true};
}

platform::View VeskStatusWidget::content(platform::WidgetFamily family, const VeskWidgetEntry& entry) {
  // Nothing in the rooms sets a foreground of its own; what inherits it (the
  // wordmark) draws in the primary room colour.
  return VeskWidgetFamilyView{family, entry}
      .body()
      .background(WidgetCanvas{family}.body())
      .foregroundColor(RoomPalette::fg());
}

}  // namespace vesk
