#include "VeskWidgets/WidgetFavoriteRow.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>


namespace vesk {

namespace {

// Full Unicode lower-casing, the same in every locale.
std::string lowercased(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace

std::vector<WidgetFavoriteRow> WidgetFavoriteRow::rows(const WidgetPresentation& p, const platform::Bundle& bundle) {
  std::vector<WidgetFavoriteRow> rows;
  if (p.headline == VeskStringKey::widget_status_signed_out) return rows;
  rows.push_back({true, localized(VeskStringKey::widget_chip_fastest, bundle), "", "", p.isProtected && !p.city});
  if (p.city) {
    rows.push_back({false, *p.city, p.countryCode ? lowercased(*p.countryCode) : "", p.country.value_or(""),
                    p.isProtected});
  }
  return rows;
}

}  // namespace vesk
