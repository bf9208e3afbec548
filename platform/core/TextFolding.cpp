#include "platform/core/TextFolding.hpp"

#include <cstdlib>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/core/ICUText.hpp"

namespace vesk::platform::text {

namespace {

const icu::Normalizer2& normalizer(bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = compose ? icu::Normalizer2::getNFCInstance(status)
                                      : icu::Normalizer2::getNFDInstance(status);
  // ICU's own data; missing only in a broken installation.
  if (U_FAILURE(status) || n == nullptr) std::abort();
  return *n;
}

// None when ICU fails, as it does on a text whose normal form overflows its
// 32-bit lengths.
std::optional<icu::UnicodeString> normalized(const icu::UnicodeString& text, bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = normalizer(compose).normalize(text, status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

// The folded text recomposed, in UTF-8; none when ICU failed on the way (a
// failed folding leaves the text bogus).
std::optional<std::string> composedUTF8(const icu::UnicodeString& folded) {
  if (folded.isBogus()) return std::nullopt;
  const std::optional<icu::UnicodeString> composed = normalized(folded, true);
  if (!composed) return std::nullopt;
  return icuUTF8(*composed);
}

}  // namespace

std::optional<std::string> foldedForSearch(std::string_view text, bool turkic) {
  const std::optional<icu::UnicodeString> unicode = icuString(text);
  if (!unicode) return std::nullopt;
  const std::optional<icu::UnicodeString> decomposed = normalized(*unicode, false);
  if (!decomposed) return std::nullopt;
  icu::UnicodeString bare;
  bare.getBuffer(decomposed->length());
  bare.releaseBuffer(0);
  for (int32_t i = 0; i < decomposed->length();) {
    const UChar32 c = decomposed->char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  bare.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
  return composedUTF8(bare);
}

std::optional<std::string> foldedCase(std::string_view text) {
  std::optional<icu::UnicodeString> unicode = icuString(text);
  if (!unicode) return std::nullopt;
  unicode->foldCase(U_FOLD_CASE_DEFAULT);
  return composedUTF8(*unicode);
}

bool systemLocaleFoldsTurkic() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr) return false;
  // "tr", "tr_TR.UTF-8", "az-Latn-AZ": the language is what comes before
  // the first territory, script, encoding or modifier separator.
  std::string_view language(locale);
  language = language.substr(0, language.find_first_of("_-.@"));
  return language == "tr" || language == "az";
}

}  // namespace vesk::platform::text
