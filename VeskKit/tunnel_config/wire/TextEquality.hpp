#pragma once

// Texts of the wire types compare as Unicode text: two texts that differ only
// in how their characters are composed are equal.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Text.hpp"

namespace vesk::wire {

inline bool sameText(const std::string& a, const std::string& b) {
  return platform::text::canonicallyEqual(a, b);
}

inline bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || sameText(*a, *b);
}

inline bool sameText(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!sameText(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace vesk::wire
