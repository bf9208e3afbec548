#pragma once

// The widget's answers to the host: a placeholder, a snapshot and a timeline,
// each made from the snapshot the app left in the app group, read anew for
// every request. An entry adopts the snapshot's accent into the shared
// preferences store (in memory only) before it is handed over, because the
// host reads the accent back from there (RoomSettings::shared()) for the
// render that draws the entry.

#include <functional>

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "VeskKit/widget_snapshot/WidgetSnapshot.hpp"
#include "platform/core/Date.hpp"
#include "platform/draw/WidgetKit.hpp"

namespace vesk {

struct VeskWidgetEntry {
  Date date;
  WidgetPresentation presentation;

  // Adopts the snapshot's accent (else the default preferences' accent) on
  // the main queue, in line when called there, else by waiting for the main
  // queue to run it; then resolves the presentation.
  static VeskWidgetEntry make(const WidgetSnapshot& snapshot, Date date);
};

class VeskWidgetProvider {
 public:
  using Context = platform::TimelineProviderContext;

  // The sample entry (a protected connection in Falkenstein) dated now.
  VeskWidgetEntry placeholder(const Context& context) const;
  // The sample in the gallery, else the live entry; dated now. The
  // completion is called once, before this returns.
  void getSnapshot(const Context& context, const std::function<void(VeskWidgetEntry)>& completion) const;
  // One live entry dated now, with the policy never. The completion is
  // called once, before this returns.
  void getTimeline(const Context& context,
                   const std::function<void(platform::Timeline<VeskWidgetEntry>)>& completion) const;

  // The sample snapshot at `date`, in the stored snapshot's accent if one
  // can be read.
  static WidgetSnapshot sampleSnapshot(Date date);
};

}  // namespace vesk
