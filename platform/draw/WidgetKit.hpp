#pragma once

// What the widget host asks of a widget and hands it: the families it can
// show, the context of a request, and a timeline of entries with its reload
// policy. The host itself is the `vesk-widget` command.

#include <vector>

#include "platform/draw/Geometry.hpp"

namespace vesk::platform {

// The sizes a host may draw a widget in.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

struct TimelineProviderContext {
  WidgetFamily family = WidgetFamily::systemSmall;
  // The widget's size in points.
  Size displaySize;
  // True when the host shows the widget in its gallery.
  bool isPreview = false;
};

// When the host should ask for a new timeline. Only `never` is used: new
// content shows only when the host is asked from outside to reload.
enum class TimelineReloadPolicy { never, atEnd };

template <class Entry>
struct Timeline {
  std::vector<Entry> entries;
  TimelineReloadPolicy policy = TimelineReloadPolicy::never;
};

}  // namespace vesk::platform
