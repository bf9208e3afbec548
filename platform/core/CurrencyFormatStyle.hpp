#pragma once

// How an amount of money is written: its currency and the locale whose
// conventions (symbol, separators, fraction digits of the currency) apply.
// Formatting goes through ICU's number formatter with the exact decimal
// text, so no amount passes through binary floating point.

#include <string>

#include "platform/core/Decimal.hpp"

namespace vesk::platform {

class CurrencyFormatStyle {
 public:
  // No currency ("¤" stands for it) in the root locale.
  CurrencyFormatStyle() = default;
  // `currencyCode` is an ISO 4217 code ("USD"); `locale` a BCP 47 language
  // tag ("de-DE"), "" for the root locale.
  CurrencyFormatStyle(std::string currencyCode, std::string locale)
      : currencyCode_(std::move(currencyCode)), locale_(std::move(locale)) {}

  const std::string& currencyCode() const { return currencyCode_; }
  const std::string& locale() const { return locale_; }

  // `value` written as ICU writes the currency in the locale ("$4.90",
  // "1.234,50 €"), rounded to the currency's fraction digits. A code that is
  // not three ASCII letters is written as an unknown currency ("¤"); a
  // locale tag ICU cannot read, or too long for it, is taken as the root
  // locale. Safe from any thread.
  std::string format(const Decimal& value) const;

  friend bool operator==(const CurrencyFormatStyle&, const CurrencyFormatStyle&) = default;

 private:
  std::string currencyCode_;
  std::string locale_;
};

}  // namespace vesk::platform
