#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk {

// A base-10 signed 64-bit integer written as at most one leading "+" or "-"
// and one or more ASCII digits 0 to 9, nothing else (no spaces, no other
// digits, no second sign); leading zeros allowed. None for any other text and
// for a value outside the signed 64-bit range.
std::optional<std::int64_t> parseSignedDecimal(std::string_view text);

}  // namespace vesk
