#include "platform/core/TextFolding.hpp"

#include <cstdlib>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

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

icu::UnicodeString normalized(const icu::UnicodeString& text, bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = normalizer(compose).normalize(text, status);
  if (U_FAILURE(status)) std::abort();
  return out;
}

}  // namespace

std::string foldedForSearch(std::string_view text, bool turkic) {
  const icu::UnicodeString decomposed =
      normalized(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                 false);
  icu::UnicodeString bare;
  bare.getBuffer(decomposed.length());
  bare.releaseBuffer(0);
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  bare.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
  std::string out;
  normalized(bare, true).toUTF8String(out);
  return out;
}

std::string foldedCase(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  normalized(unicode, true).toUTF8String(out);
  return out;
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
