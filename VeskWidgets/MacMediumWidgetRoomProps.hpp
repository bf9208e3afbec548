#pragma once

// Every input of the medium room's layout as one plain value. Texts left
// absent show their element's default key; the `show…` flags make single
// elements or groups present.

#include <optional>
#include <string>
#include <vector>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/draw/Color.hpp"
#include "platform/draw/Font.hpp"

namespace vesk {

struct MacMediumWidgetRoomProps {
  // One location row of the favourites column.
  struct WMedRowsRow {
    // The fastest-location row: shows the bolt.
    bool bolt = false;
    platform::FontWeight weight = platform::FontWeight::regular;
    // Absent: RoomPalette::fg().
    std::optional<platform::Color> color;
    // Shown verbatim.
    std::string city;
    // Carried with the row; the layout does not read it.
    VeskStringKey key = VeskStringKey::widget_chip_fastest;
    // Region code handed to the flag.
    std::string flag;
    bool hasFlag = false;

    friend bool operator==(const WMedRowsRow&, const WMedRowsRow&) = default;
  };

  // Added to the top padding of both state groups.
  double insetTop = 0;
  bool wSignedIn = false;
  bool wArc = false;
  std::optional<std::string> wStatus;
  VeskStringKey wStatusKey = VeskStringKey::connect_status_not_protected_yet;
  std::optional<std::string> wEyebrow;
  std::vector<WMedRowsRow> wMedRows;
  bool wSignedOut = false;
  std::optional<std::string> wSignedOutText;
  std::optional<std::string> wSignIn;
  bool showSignedOutWordmark = false;
  bool showSignedOutWordmarkGlyph = false;
  bool showHeaderWordmark = false;
  bool showHeaderWordmarkGlyph = false;
  bool showStatusArc = false;
  bool showStatusArc2 = false;
  bool showFavEyebrow = false;
  bool showFavRow = false;
  bool showWMedRowsGroup = false;

  friend bool operator==(const MacMediumWidgetRoomProps&, const MacMediumWidgetRoomProps&) = default;
};

}  // namespace vesk
