#pragma once

// An exact decimal number: an integer coefficient times a power of ten, as
// money is shown (4.90 is 490 × 10^-2). Binary floating point never holds
// it. The exponent has the platform decimal's range, -128 to 127, so every
// value has a finite text that the number formatter takes.

#include <cstdint>
#include <string>

namespace vesk::platform {

class Decimal {
 public:
  // Zero.
  Decimal() = default;
  Decimal(std::int64_t coefficient, std::int8_t exponent) : coefficient_(coefficient), exponent_(exponent) {}

  std::int64_t coefficient() const { return coefficient_; }
  std::int8_t exponent() const { return exponent_; }

  // The exact value in plain decimal notation, with as many fraction digits
  // as the exponent gives: "4.90", "-0.05", "1200", "0". What the number
  // formatter reads.
  std::string text() const;

  // Equal values are equal whatever their scale: 4.90 equals 4.9, and every
  // zero equals every other.
  friend bool operator==(const Decimal& a, const Decimal& b);

 private:
  std::int64_t coefficient_ = 0;
  std::int8_t exponent_ = 0;
};

}  // namespace vesk::platform
