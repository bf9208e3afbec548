#include "platform/core/Decimal.hpp"

#include <cstddef>
#include <utility>

namespace vesk::platform {

namespace {

// The same value with the trailing zeros of its coefficient moved into the
// exponent; zero has the exponent 0.
std::pair<std::int64_t, int> normalized(std::int64_t coefficient, int exponent) {
  if (coefficient == 0) return {0, 0};
  while (coefficient % 10 == 0) {
    coefficient /= 10;
    ++exponent;
  }
  return {coefficient, exponent};
}

}  // namespace

std::string Decimal::text() const {
  // The magnitude in unsigned arithmetic, so the most negative coefficient
  // does not overflow.
  const std::uint64_t magnitude =
      coefficient_ < 0 ? 0 - static_cast<std::uint64_t>(coefficient_) : static_cast<std::uint64_t>(coefficient_);
  std::string digits = std::to_string(magnitude);
  std::string out = coefficient_ < 0 ? "-" : "";
  if (exponent_ >= 0) {
    out += digits;
    if (magnitude != 0) out.append(static_cast<std::size_t>(exponent_), '0');
    return out;
  }
  const auto fractionDigits = static_cast<std::size_t>(-static_cast<int>(exponent_));
  if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits - digits.size() + 1, '0');
  out += digits.substr(0, digits.size() - fractionDigits);
  out += '.';
  out += digits.substr(digits.size() - fractionDigits);
  return out;
}

bool operator==(const Decimal& a, const Decimal& b) {
  return normalized(a.coefficient_, a.exponent_) == normalized(b.coefficient_, b.exponent_);
}

}  // namespace vesk::platform
