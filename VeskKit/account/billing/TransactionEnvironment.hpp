#pragma once

// The store environment in which the app's own transaction was made: the
// live store, the store's test environment, or a build run from the
// development tools. Its words name it in the store environment build
// setting.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"

namespace vesk {

enum class TransactionEnvironment : std::uint8_t { production, sandbox, xcode };

template <>
struct EnumerationWords<TransactionEnvironment> {
  static constexpr std::string_view typeName = "TransactionEnvironment";
  static constexpr std::array<std::pair<TransactionEnvironment, std::string_view>, 3> table = {{
      {TransactionEnvironment::production, "production"},
      {TransactionEnvironment::sandbox, "sandbox"},
      {TransactionEnvironment::xcode, "xcode"},
  }};
};

}  // namespace vesk
