#include "platform/core/Decimal.hpp"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

TEST(DecimalTests, TextIsTheExactValueAtItsScale) {
  const struct {
    Decimal value;
    const char* text;
  } cases[] = {
      {Decimal(), "0"},
      {Decimal(490, -2), "4.90"},
      {Decimal(49, -1), "4.9"},
      {Decimal(-5, -2), "-0.05"},
      {Decimal(5, -4), "0.0005"},
      {Decimal(12, 2), "1200"},
      {Decimal(0, 3), "0"},
      {Decimal(0, -2), "0.00"},
      {Decimal(999, 0), "999"},
      {Decimal(std::numeric_limits<std::int64_t>::min(), -2), "-92233720368547758.08"},
      {Decimal(std::numeric_limits<std::int64_t>::max(), 0), "9223372036854775807"},
      {Decimal(1, -20), "0.00000000000000000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.text(), c.text) << c.text;
  }
  EXPECT_EQ(Decimal(1, 127).text(), "1" + std::string(127, '0'));
  EXPECT_EQ(Decimal(1, -128).text(), "0." + std::string(127, '0') + "1");
}

TEST(DecimalTests, EqualityIsByValueNotScale) {
  EXPECT_EQ(Decimal(490, -2), Decimal(49, -1));
  EXPECT_EQ(Decimal(12, 2), Decimal(1200, 0));
  EXPECT_EQ(Decimal(0, 5), Decimal(0, -5));
  EXPECT_EQ(Decimal(), Decimal(0, -2));
  EXPECT_EQ(Decimal(-10, -1), Decimal(-1, 0));
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min(), 0), Decimal(std::numeric_limits<std::int64_t>::min(), 0));

  EXPECT_NE(Decimal(490, -2), Decimal(491, -2));
  EXPECT_NE(Decimal(49, -1), Decimal(49, -2));
  EXPECT_NE(Decimal(5, 0), Decimal(-5, 0));
  EXPECT_NE(Decimal(1, 0), Decimal());
}

TEST(DecimalTests, KeepsItsCoefficientAndExponentAsGiven) {
  const Decimal value(490, -2);
  EXPECT_EQ(value.coefficient(), 490);
  EXPECT_EQ(value.exponent(), -2);
}

}  // namespace
}  // namespace vesk::platform
