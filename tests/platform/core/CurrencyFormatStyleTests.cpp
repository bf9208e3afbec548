#include "platform/core/CurrencyFormatStyle.hpp"

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

// The expected texts are ICU 72's own output; grouping and currency spaces
// are U+00A0 and U+202F, written out as bytes.
TEST(CurrencyFormatStyleTests, FormatsAsICUWritesTheCurrencyInTheLocale) {
  const struct {
    CurrencyFormatStyle style;
    Decimal value;
    const char* expected;
  } cases[] = {
      {CurrencyFormatStyle("USD", "en-US"), Decimal(490, -2), "$4.90"},
      {CurrencyFormatStyle("USD", "en-US"), Decimal(49, -1), "$4.90"},
      {CurrencyFormatStyle("USD", "en-US"), Decimal(-5, -2), "-$0.05"},
      {CurrencyFormatStyle("USD", "en-US"), Decimal(123456789, -2), "$1,234,567.89"},
      {CurrencyFormatStyle("EUR", "de-DE"), Decimal(12345, -1), "1.234,50\u00A0\u20AC"},
      {CurrencyFormatStyle("RUB", "ru-RU"), Decimal(99900, -2), "999,00\u00A0\u20BD"},
      {CurrencyFormatStyle("RUB", "ru-RU"), Decimal(123456789, -2), "1\u00A0234\u00A0567,89\u00A0\u20BD"},
      // The currency's own fraction digits: the yen has none.
      {CurrencyFormatStyle("JPY", "en-US"), Decimal(1200, 0), "\u00A51,200"},
      // Digits beyond the currency's are rounded half to even, exactly.
      {CurrencyFormatStyle("USD", "en-US"), Decimal(1005, -3), "$1.00"},
      {CurrencyFormatStyle("USD", "en-US"), Decimal(1015, -3), "$1.02"},
      {CurrencyFormatStyle("USD", "en-US"), Decimal(999999999999999999, -2), "$9,999,999,999,999,999.99"},
      {CurrencyFormatStyle("USD", ""), Decimal(49, -1), "US$\u00A04.90"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.style.format(c.value), c.expected) << c.style.currencyCode() << " " << c.style.locale() << " "
                                                    << c.value.text();
  }
}

TEST(CurrencyFormatStyleTests, UnreadableCodesAndLocalesFallBack) {
  EXPECT_EQ(CurrencyFormatStyle().format(Decimal(49, -1)), "\u00A4\u00A04.90");
  EXPECT_EQ(CurrencyFormatStyle("US", "en-US").format(Decimal(49, -1)), "\u00A44.90");
  EXPECT_EQ(CurrencyFormatStyle("US$", "en-US").format(Decimal(49, -1)), "\u00A44.90");
  EXPECT_EQ(CurrencyFormatStyle("USD", "zz-bad!").format(Decimal(49, -1)), "US$\u00A04.90");
  // A largest value at either end of the exponent's range still formats.
  EXPECT_FALSE(CurrencyFormatStyle("USD", "en-US").format(Decimal(INT64_MAX, 127)).empty());
  EXPECT_EQ(CurrencyFormatStyle("USD", "en-US").format(Decimal(INT64_MAX, -128)), "$0.00");
}

TEST(CurrencyFormatStyleTests, EqualByCodeAndLocale) {
  EXPECT_EQ(CurrencyFormatStyle("USD", "en-US"), CurrencyFormatStyle("USD", "en-US"));
  EXPECT_NE(CurrencyFormatStyle("USD", "en-US"), CurrencyFormatStyle("USD", "en-GB"));
  EXPECT_NE(CurrencyFormatStyle("USD", "en-US"), CurrencyFormatStyle("EUR", "en-US"));
}

}  // namespace
}  // namespace vesk::platform
