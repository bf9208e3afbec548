#pragma once

// Every input of the small room's layout as one plain value. Texts left
// absent show their element's default key; the `show…` flags make single
// elements or groups present.

#include <optional>
#include <string>

#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

struct MacSmallWidgetRoomProps {
  // Added to the top padding of both state groups.
  double insetTop = 0;
  bool wSignedIn = false;
  bool wArc = false;
  std::optional<std::string> wStatus;
  VeskStringKey wStatusKey = VeskStringKey::connect_status_not_protected_yet;
  // Region code handed to the flag.
  std::string wRegionFlag;
  // Absent: the text of "widget_favorites_preview_city1".
  std::optional<std::string> wCity;
  bool wSignedOut = false;
  std::optional<std::string> wSignedOutText;
  std::optional<std::string> wSignIn;
  bool showSignedOutWordmark = false;
  bool showSignedOutWordmarkGlyph = false;
  bool showHeaderWordmark = false;
  bool showHeaderWordmarkGlyph = false;
  bool showStatusArc = false;
  bool showRegionFlag = false;
  bool showRegionCity = false;

  friend bool operator==(const MacSmallWidgetRoomProps&, const MacSmallWidgetRoomProps&) = default;
};

}  // namespace vesk
