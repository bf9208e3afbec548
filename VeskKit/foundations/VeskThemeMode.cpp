/*
 * Ties the theme to JSON: decodeString runs first, so only a string reaches the fallback word, and
 * encode writes the word back.
 */
#include "VeskKit/foundations/VeskThemeMode.hpp"

#include <string>

namespace vesk::platform::json {

VeskThemeMode Coding<VeskThemeMode>::decode(const Decoder& d) {
  const std::string word = d.decodeString();
  return veskThemeModeFromRawValue(word).value_or(defaultVeskThemeMode);
}

Value Coding<VeskThemeMode>::encode(VeskThemeMode theme, const Encoder&) { return std::string(rawValue(theme)); }

}  // namespace vesk::platform::json
