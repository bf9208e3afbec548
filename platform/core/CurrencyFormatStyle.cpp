#include "platform/core/CurrencyFormatStyle.hpp"

#include <unicode/currunit.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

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
  if (tag.empty()) return icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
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
  const icu::number::FormattedNumber formatted =
      formatter.formatDecimal(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
  std::string out;
  formatted.toString(status).toUTF8String(out);
  return out;
}

}  // namespace vesk::platform
