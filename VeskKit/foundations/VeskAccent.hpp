#pragma once

// The user's accent colour. Stored in the preferences and carried by the widget
// snapshot as its raw word. Reading is lenient: a word that names no accent
// gives the default accent, so a newer app's accent never breaks an older
// reader; a value that is not a string is still a decoding error, which the
// enclosing record decides about.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

enum class VeskAccent : std::uint8_t { blue, indigo, teal, green, amber, pink };

template <>
struct EnumerationWords<VeskAccent> {
  static constexpr std::string_view typeName = "VeskAccent";
  static constexpr std::array<std::pair<VeskAccent, std::string_view>, 6> table = {{
      {VeskAccent::blue, "blue"},
      {VeskAccent::indigo, "indigo"},
      {VeskAccent::teal, "teal"},
      {VeskAccent::green, "green"},
      {VeskAccent::amber, "amber"},
      {VeskAccent::pink, "pink"},
  }};
};

// In declaration order.
inline constexpr const auto& allVeskAccents = enumerationCases<VeskAccent>;

// The accent of the default preferences, and what an unknown word reads as.
inline constexpr VeskAccent defaultVeskAccent = VeskAccent::blue;

// Exact, case-sensitive; no fallback to the default.
constexpr std::optional<VeskAccent> veskAccentFromRawValue(std::string_view word) {
  return enumerationFromWord<VeskAccent>(word);
}

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VeskAccent> : LenientWordCoding<VeskAccent, defaultVeskAccent> {};

}  // namespace vesk::platform::json
