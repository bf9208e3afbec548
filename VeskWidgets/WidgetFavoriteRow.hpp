#pragma once

// One row of the medium room's location list: the fastest location (the
// bolt), then the current city when one is known. At most one row is
// current: the city's while the tunnel protects, the fastest row while it
// protects somewhere unnamed, none while it does not protect.

#include <string>
#include <vector>

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk {

struct WidgetFavoriteRow {
  // The row stands for the automatic fastest location.
  bool bolt = false;
  // The place name, or the fastest-location label.
  std::string city;
  // Lower-case region code, or empty.
  std::string countryCode;
  std::string country;
  // The row is the connection in use.
  bool current = false;

  friend bool operator==(const WidgetFavoriteRow&, const WidgetFavoriteRow&) = default;

  // No rows when signed out; otherwise the fastest row, then the city's.
  // The fastest row's label comes from `bundle`'s table "Localizable".
  static std::vector<WidgetFavoriteRow> rows(const WidgetPresentation& p, const platform::Bundle& bundle);
};

}  // namespace vesk
