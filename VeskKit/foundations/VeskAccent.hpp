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

#include "platform/core/JSON.hpp"

namespace vesk {

enum class VeskAccent : std::uint8_t { blue, indigo, teal, green, amber, pink };

// In declaration order.
inline constexpr std::array<VeskAccent, 6> allVeskAccents = {
    VeskAccent::blue,  VeskAccent::indigo, VeskAccent::teal,
    VeskAccent::green, VeskAccent::amber,  VeskAccent::pink};

// The accent of the default preferences, and what an unknown word reads as.
inline constexpr VeskAccent defaultVeskAccent = VeskAccent::blue;

constexpr std::string_view rawValue(VeskAccent accent) {
  switch (accent) {
    case VeskAccent::blue: return "blue";
    case VeskAccent::indigo: return "indigo";
    case VeskAccent::teal: return "teal";
    case VeskAccent::green: return "green";
    case VeskAccent::amber: return "amber";
    case VeskAccent::pink: return "pink";
  }
  return "blue";
}

// Exact, case-sensitive; no fallback to the default.
constexpr std::optional<VeskAccent> veskAccentFromRawValue(std::string_view word) {
  for (const VeskAccent accent : allVeskAccents) {
    if (rawValue(accent) == word) return accent;
  }
  return std::nullopt;
}

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VeskAccent> {
  static VeskAccent decode(const Decoder& d);
  static Value encode(VeskAccent accent, const Encoder& e);
};

}  // namespace vesk::platform::json
