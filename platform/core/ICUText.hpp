#pragma once

// Texts handed to ICU and taken back from it. ICU counts lengths in signed
// 32-bit integers: a longer text cast to such a length reads as negative, or
// as a short prefix of itself. Every text goes through here, checked, before
// ICU sees it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace vesk::platform {

// The longest text, in bytes, ICU takes.
inline constexpr std::size_t maximumICULength = std::numeric_limits<std::int32_t>::max();

// The text as ICU's view of it; none when it is longer than ICU takes.
inline std::optional<icu::StringPiece> icuPiece(std::string_view text) {
  if (text.size() > maximumICULength) return std::nullopt;
  return icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()));
}

// The UTF-8 text as ICU's string, each ill-formed sequence read as U+FFFD;
// none when ICU cannot take it: longer than its lengths, or than it can hold.
inline std::optional<icu::UnicodeString> icuString(std::string_view text) {
  const std::optional<icu::StringPiece> piece = icuPiece(text);
  if (!piece) return std::nullopt;
  icu::UnicodeString out = icu::UnicodeString::fromUTF8(*piece);
  if (out.isBogus()) return std::nullopt;
  return out;
}

// ICU's string in UTF-8; none when an ICU operation failed on it (it is then
// bogus) or its UTF-8 is longer than ICU can write.
inline std::optional<std::string> icuUTF8(const icu::UnicodeString& text) {
  if (text.isBogus()) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  // ICU writes all or nothing, and every UTF-16 unit gives at least one byte.
  if (out.empty() && !text.isEmpty()) return std::nullopt;
  return out;
}

enum class ICUCase { upper, lower };

// The text in upper or lower case by the root locale's rules, as
// UnicodeString::toUpper and toLower give them with Locale::getRoot(), but
// without making ICU Locale objects: ICU's first one sets up its locale cache
// and reads the default locale from the environment, which brings much of
// ICU's code into memory in a short-lived program such as the widget host.
// Bogus when ICU fails.
inline icu::UnicodeString icuRootCased(const icu::UnicodeString& text, ICUCase to) {
  const auto map = to == ICUCase::upper ? u_strToUpper : u_strToLower;
  // "" is the root locale; a null locale would be the default one.
  constexpr const char* root = "";
  icu::UnicodeString out;
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = map(nullptr, 0, text.getBuffer(), text.length(), root, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
  if (U_FAILURE(status) || length == 0) {
    if (U_FAILURE(status)) out.setToBogus();
    return out;
  }
  char16_t* buffer = out.getBuffer(length);
  if (buffer == nullptr) {
    out.setToBogus();
    return out;
  }
  map(buffer, length, text.getBuffer(), text.length(), root, &status);
  out.releaseBuffer(U_SUCCESS(status) ? length : 0);
  if (U_FAILURE(status)) out.setToBogus();
  return out;
}

}  // namespace vesk::platform
