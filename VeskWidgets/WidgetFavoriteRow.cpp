#include "VeskWidgets/WidgetFavoriteRow.hpp"

#include <optional>

#include <unicode/unistr.h>

#include "platform/core/ICUText.hpp"


namespace vesk {

namespace {

// Full Unicode lower-casing, the same in every locale. A text ICU cannot
// take stays as it is.
std::string lowercased(const std::string& text) {
  std::optional<icu::UnicodeString> unicode = platform::icuString(text);
  if (!unicode) return text;
  return platform::icuUTF8(platform::icuRootCased(*unicode, platform::ICUCase::lower)).value_or(text);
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
