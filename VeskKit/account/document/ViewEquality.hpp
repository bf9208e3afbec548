#pragma once

// How the account views compare: texts as Unicode text (as the wire types of
// the tunnel configuration do), maps by their key sets with the keys as they
// stand, lists element by element in order.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Text.hpp"

namespace vesk::views {

using platform::text::sameText;

inline bool sameText(const std::optional<std::vector<std::string>>& a,
                     const std::optional<std::vector<std::string>>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || sameText(*a, *b);
}

}  // namespace vesk::views
