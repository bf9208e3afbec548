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
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

enum class VeskThemeMode : std::uint8_t { system, light, dark, midnight, sand };

template <>
struct EnumerationWords<VeskThemeMode> {
  static constexpr std::string_view typeName = "VeskThemeMode";
  static constexpr std::array<std::pair<VeskThemeMode, std::string_view>, 5> table = {{
      {VeskThemeMode::system, "system"},
      {VeskThemeMode::light, "light"},
      {VeskThemeMode::dark, "dark"},
      {VeskThemeMode::midnight, "midnight"},
      {VeskThemeMode::sand, "sand"},
  }};
};

// In declaration order.
inline constexpr const auto& allVeskThemeModes = enumerationCases<VeskThemeMode>;

// The theme of the default preferences, and what an unknown word reads as.
inline constexpr VeskThemeMode defaultVeskThemeMode = VeskThemeMode::system;

// Exact, case-sensitive; no fallback to the default.
constexpr std::optional<VeskThemeMode> veskThemeModeFromRawValue(std::string_view word) {
  return enumerationFromWord<VeskThemeMode>(word);
}

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VeskThemeMode> : LenientWordCoding<VeskThemeMode, defaultVeskThemeMode> {};

}  // namespace vesk::platform::json
