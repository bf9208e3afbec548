/*
 * Derives the location rows from a presentation.
 */
#include "VeskWidgets/WidgetFavoriteRow.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

std::vector<WidgetFavoriteRow> WidgetFavoriteRow::rows(const WidgetPresentation& p, const platform::Bundle& bundle) {
  std::vector<WidgetFavoriteRow> rows;
  if (p.headline == VeskStringKey::widget_status_signed_out) return rows;
  // With protection on and a known city this row is not current and the city's is; without a city
  // this one is, so both never are.
  rows.push_back({true, localized(VeskStringKey::widget_chip_fastest, bundle), "", "", p.isProtected && !p.city});
  if (p.city) {
    rows.push_back({false, *p.city, p.countryCode ? platform::text::lowercased(*p.countryCode) : "",
                    p.country.value_or(""), p.isProtected});
  }
  return rows;
}

}  // namespace vesk
