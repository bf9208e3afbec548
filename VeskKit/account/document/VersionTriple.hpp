#pragma once

// Dotted version names ("1.10.0") as numeric triples, ordered major first,
// then minor, then patch: 1.10.0 is above 1.9.9.

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk {

struct VersionTriple {
  std::int64_t major;
  std::int64_t minor;
  std::int64_t patch;

  friend constexpr auto operator<=>(const VersionTriple&, const VersionTriple&) = default;
};

// Exactly three pieces split at ".", each a base-10 signed 64-bit integer
// (parseSignedDecimal: one optional sign, ASCII digits, leading zeros
// allowed) and none below 0 ("-0" reads as 0). None for anything else: empty
// text, two or four pieces, an empty piece, spaces, a "v" in front, a suffix.
std::optional<VersionTriple> parseVersionTriple(std::string_view text);

}  // namespace vesk
