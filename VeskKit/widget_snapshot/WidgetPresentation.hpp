#pragma once

// What the widget's views draw from a snapshot, made only by resolve(): the
// headline, whether the status arc shows (exactly when the tunnel protects),
// what a tap would ask for, and the place.

#include <optional>
#include <string>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/widget_snapshot/WidgetSnapshot.hpp"

namespace vesk {

struct WidgetPresentation {
  enum class Action { openApp, connect, disconnect };

  VeskStringKey headline = VeskStringKey::widget_status_signed_out;
  bool showsArc = false;
  bool isProtected = false;
  Action action = Action::openApp;
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> countryCode;

  // Pure: reads nothing but the snapshot, whose accent and time take no part.
  static WidgetPresentation resolve(const WidgetSnapshot& snapshot);

  friend bool operator==(const WidgetPresentation&, const WidgetPresentation&) = default;

 private:
  WidgetPresentation() = default;
};

}  // namespace vesk
