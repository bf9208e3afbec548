#pragma once

// The user's colour theme. `system` follows the system appearance; the other
// four words are the theme names that VeskTokens::family(of) folds into the
// dark and light families. Stored in the preferences as its raw word and read
// leniently: a word that names no theme gives the default theme, a value that
// is not a string is a decoding error.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

enum class VeskThemeMode : std::uint8_t { system, light, dark, midnight, sand };

// In declaration order.
inline constexpr std::array<VeskThemeMode, 5> allVeskThemeModes = {
    VeskThemeMode::system, VeskThemeMode::light, VeskThemeMode::dark, VeskThemeMode::midnight,
    VeskThemeMode::sand};

// The theme of the default preferences, and what an unknown word reads as.
inline constexpr VeskThemeMode defaultVeskThemeMode = VeskThemeMode::system;

constexpr std::string_view rawValue(VeskThemeMode theme) {
  switch (theme) {
    case VeskThemeMode::system: return "system";
    case VeskThemeMode::light: return "light";
    case VeskThemeMode::dark: return "dark";
    case VeskThemeMode::midnight: return "midnight";
    case VeskThemeMode::sand: return "sand";
  }
  return "system";
}

// Exact, case-sensitive; no fallback to the default.
constexpr std::optional<VeskThemeMode> veskThemeModeFromRawValue(std::string_view word) {
  for (const VeskThemeMode theme : allVeskThemeModes) {
    if (rawValue(theme) == word) return theme;
  }
  return std::nullopt;
}

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VeskThemeMode> {
  static VeskThemeMode decode(const Decoder& d);
  static Value encode(VeskThemeMode theme, const Encoder& e);
};

}  // namespace vesk::platform::json
