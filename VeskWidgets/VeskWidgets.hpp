#pragma once

// The top of the widget extension: the bundle the host starts, its one
// status widget, and the view that picks the room for the widget's family.

#include <string>
#include <vector>

#include "VeskWidgets/VeskWidgetProvider.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"
#include "platform/draw/WidgetKit.hpp"

namespace vesk {

// What the host reads of a widget before it asks for content.
struct StaticConfiguration {
  std::string kind;
  std::string displayName;
  std::vector<platform::WidgetFamily> supportedFamilies;
  bool contentMarginsDisabled = false;
};

// Draws one entry in a family: the medium room for the medium family, the
// small room for every other, each in the RoomSettings of its environment.
struct VeskWidgetFamilyView {
  platform::WidgetFamily family = platform::WidgetFamily::systemSmall;
  VeskWidgetEntry entry;

  platform::View body() const;
};

class VeskStatusWidget {
 public:
  static constexpr const char* kind = "app.vesk.widget.status";

  // Built anew each time: the display name follows the language override.
  StaticConfiguration configuration() const;
  const VeskWidgetProvider& provider() const { return provider_; }

  // The entry's content as the host places it: the family view over the
  // widget's container background. The host lays it out in an environment
  // holding the render's RoomSettings (RoomSettingsKey).
  static platform::View content(platform::WidgetFamily family, const VeskWidgetEntry& entry);

 private:
  VeskWidgetProvider provider_;
};

struct VeskWidgetsBundle {
  // The widgets the bundle declares: exactly the status widget.
  std::vector<VeskStatusWidget> body() const { return {VeskStatusWidget()}; }
};

}  // namespace vesk
