#pragma once

// A case table (a span of an enumeration's cases) as a vector, for comparing
// with what a type lists.

#include <span>
#include <vector>

namespace vesk::testing {

template <class E>
std::vector<E> listed(std::span<const E> cases) {
  return std::vector<E>(cases.begin(), cases.end());
}

}  // namespace vesk::testing
