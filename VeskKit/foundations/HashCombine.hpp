#pragma once

#include <cstddef>

namespace vesk::detail {

// Folds one more hash into a running seed; order matters, so values that feed
// their members in a fixed order hash differently when members swap.
constexpr std::size_t hashCombine(std::size_t seed, std::size_t value) {
  return seed ^ (value + static_cast<std::size_t>(0x9e3779b97f4a7c15ULL) + (seed << 6) + (seed >> 2));
}

}  // namespace vesk::detail
