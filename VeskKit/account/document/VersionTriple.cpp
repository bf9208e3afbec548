#include "VeskKit/account/document/VersionTriple.hpp"

#include <array>

#include "VeskKit/account/document/SignedDecimal.hpp"

namespace vesk {

std::optional<VersionTriple> parseVersionTriple(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::array<std::int64_t, 3> values{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == values.size()) return std::nullopt;
    const std::optional<std::int64_t> value = parseSignedDecimal(piece);
    if (!value) return std::nullopt;
    values[count++] = *value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != values.size()) return std::nullopt;
  for (const std::int64_t value : values) {
    if (value < 0) return std::nullopt;
  }
  return VersionTriple{values[0], values[1], values[2]};
}

}  // namespace vesk
