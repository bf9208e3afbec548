#include "platform/core/CurrencyFormatStyle.hpp"

#include <optional>

#include <unicode/currunit.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "platform/core/ICUText.hpp"

namespace vesk::platform {

namespace {

bool isCurrencyCode(const std::string& code) {
  if (code.size() != 3) return false;
  for (const char c : code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

icu::Locale localeOf(const std::string& tag) {
  const std::optional<icu::StringPiece> piece = icuPiece(tag);
  if (tag.empty() || !piece) return icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(*piece, status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

}  // namespace

std::string CurrencyFormatStyle::format(const Decimal& value) const {
  UErrorCode status = U_ZERO_ERROR;
  // ICU's "XXX" is the code for no currency; it writes "¤".
  icu::UnicodeString code = icu::UnicodeString::fromUTF8(isCurrencyCode(currencyCode_) ? currencyCode_ : "XXX");
  const icu::CurrencyUnit currency(code.getTerminatedBuffer(), status);
  const icu::number::LocalizedNumberFormatter formatter =
      icu::number::NumberFormatter::withLocale(localeOf(locale_)).unit(currency);
  const std::string text = value.text();
  // A decimal's text is short; were it not, nothing, as when ICU fails.
  const std::optional<icu::StringPiece> decimal = icuPiece(text);
  if (!decimal) return {};
  const icu::number::FormattedNumber formatted = formatter.formatDecimal(*decimal, status);
  std::string out;
  formatted.toString(status).toUTF8String(out);
  return out;
}

}  // namespace vesk::platform
