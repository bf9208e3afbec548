#include "platform/core/Text.hpp"

#include <cstddef>
#include <memory>
#include <optional>

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/core/ICUText.hpp"

namespace vesk::platform::text {

namespace {

// ICU loads its break rules lazily on the first iterator made, guarding the
// load with its own atomics. One prototype made under the static's guard
// does that load once, and every caller works on a clone of it: cloning a
// const iterator is safe from any thread and cheaper than making one anew.
std::unique_ptr<icu::BreakIterator> characterBreaks() {
  static const std::unique_ptr<const icu::BreakIterator> prototype = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<const icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  if (!prototype) return nullptr;
  return std::unique_ptr<icu::BreakIterator>(prototype->clone());
}

bool isWhitespaceOrNewline(UChar32 c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  if (c == 0x85) return true;
  const int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// The length of the well-formed sequence starting at `at`, or, when it is
// ill-formed, the negated length of its maximal subpart (at least 1).
std::ptrdiff_t sequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;       // no overlong forms
    else if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;       // no overlong forms
    else if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return -static_cast<std::ptrdiff_t>(i);
    const unsigned char b = byte(at + i);
    const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) return -static_cast<std::ptrdiff_t>(i);
  }
  return static_cast<std::ptrdiff_t>(length);
}

// A scalar value and the length of its sequence; -1 for an ill-formed
// sequence, whose length is that of its maximal subpart.
struct Scalar {
  UChar32 value;
  std::size_t length;
};

// The scalar at `at`, read as ICU's U8_NEXT reads it, but on indices of any
// size where ICU's are 32-bit.
Scalar scalarAt(std::string_view text, std::size_t at) {
  const std::ptrdiff_t length = sequenceAt(text, at);
  if (length < 0) return {-1, static_cast<std::size_t>(-length)};
  // The value bits of the lead byte, by the length of the sequence.
  static constexpr unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  UChar32 value = static_cast<unsigned char>(text[at]) & leadBits[length];
  for (std::ptrdiff_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {value, static_cast<std::size_t>(length)};
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The text in normalization form C; none when ICU cannot take it.
std::optional<std::string> normalizedNFC(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  const std::optional<icu::UnicodeString> unicode = icuString(text);
  if (!unicode) return std::nullopt;
  const icu::UnicodeString normalized = normalizer->normalize(*unicode, status);
  if (U_FAILURE(status)) return std::nullopt;
  return icuUTF8(normalized);
}

// Where the first ill-formed sequence starts; the text's size when none does.
std::size_t validPrefix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::ptrdiff_t length = sequenceAt(text, at);
    if (length < 0) break;
    at += static_cast<std::size_t>(length);
  }
  return at;
}

}  // namespace

bool isValidUTF8(std::string_view text) { return validPrefix(text) == text.size(); }

std::string repairedUTF8(std::string_view text) {
  std::size_t at = validPrefix(text);
  if (at == text.size()) return std::string(text);

  std::string out(text.substr(0, at));
  out.reserve(text.size() + 8);
  while (at < text.size()) {
    const std::ptrdiff_t length = sequenceAt(text, at);
    if (length > 0) {
      out.append(text.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else {
      out += "\xEF\xBF\xBD";
      at += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

std::string nfc(std::string_view text) {
  std::optional<std::string> normalized = normalizedNFC(text);
  return normalized ? std::move(*normalized) : std::string(text);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // A text ICU cannot take is its own normal form, compared without a copy.
  const std::optional<std::string> normalA = normalizedNFC(a);
  const std::optional<std::string> normalB = normalizedNFC(b);
  return (normalA ? std::string_view(*normalA) : a) == (normalB ? std::string_view(*normalB) : b);
}

std::size_t canonicalHash(std::string_view text) {
  const std::optional<std::string> normalized = normalizedNFC(text);
  // The hash of a view is the hash of a string of the same bytes.
  return std::hash<std::string_view>{}(normalized ? std::string_view(*normalized) : text);
}

std::size_t graphemeCount(std::string_view text) {
  const std::optional<icu::UnicodeString> unicode = icuString(text);
  if (!unicode) return text.size();
  const std::unique_ptr<icu::BreakIterator> it = characterBreaks();
  if (!it) return 0;
  it->setText(*unicode);
  std::size_t count = 0;
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
  return count;
}

std::vector<std::string> graphemes(std::string_view text) {
  const std::optional<icu::UnicodeString> unicode = icuString(text);
  if (!unicode) return {};
  const std::unique_ptr<icu::BreakIterator> it = characterBreaks();
  if (!it) return {};
  it->setText(*unicode);
  std::vector<std::string> out;
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    std::optional<std::string> grapheme = icuUTF8(unicode->tempSubStringBetween(start, end));
    if (!grapheme) return {};
    out.push_back(std::move(*grapheme));
  }
  return out;
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Scalar scalar = scalarAt(text, start);
    if (scalar.value < 0 || !isWhitespaceOrNewline(scalar.value)) break;
    start += scalar.length;
  }
  std::size_t end = text.size();
  while (end > start) {
    // The last sequence begins at most three continuation bytes back.
    std::size_t lead = end - 1;
    while (lead > start && end - lead < 4 && isContinuation(text[lead])) --lead;
    const Scalar scalar = scalarAt(text.substr(0, end), lead);
    if (scalar.value < 0 || lead + scalar.length != end || !isWhitespaceOrNewline(scalar.value)) break;
    end = lead;
  }
  return std::string(text.substr(start, end - start));
}

std::string removingWhitespaceAndNewlines(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const Scalar scalar = scalarAt(text, at);
    if (scalar.value < 0 || !isWhitespaceOrNewline(scalar.value)) out.append(text.substr(at, scalar.length));
    at += scalar.length;
  }
  return out;
}

std::string uppercased(std::string_view text, std::string_view localeTag) {
  std::optional<icu::Locale> locale;
  const std::optional<icu::StringPiece> tag = icuPiece(localeTag);
  if (!localeTag.empty() && tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale tagged = icu::Locale::forLanguageTag(*tag, status);
    if (U_SUCCESS(status)) locale = std::move(tagged);
  }
  std::optional<icu::UnicodeString> unicode = icuString(text);
  if (!unicode) return std::string(text);
  if (locale) unicode->toUpper(*locale);
  else *unicode = icuRootCased(*unicode, ICUCase::upper);
  std::optional<std::string> upper = icuUTF8(*unicode);
  return upper ? std::move(*upper) : std::string(text);
}

std::string lowercased(std::string_view text) {
  const std::optional<icu::UnicodeString> unicode = icuString(text);
  if (!unicode) return std::string(text);
  std::optional<std::string> lower = icuUTF8(icuRootCased(*unicode, ICUCase::lower));
  return lower ? std::move(*lower) : std::string(text);
}

std::string quotedDebug(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const Scalar scalar = scalarAt(text, at);
    switch (scalar.value) {
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (scalar.value < 0) {
          out += "\xEF\xBF\xBD";  // an invalid byte shows as U+FFFD
        } else if (u_charType(scalar.value) == U_CONTROL_CHAR) {
          out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(scalar.value));
        } else {
          out.append(text.substr(at, scalar.length));
        }
    }
    at += scalar.length;
  }
  out += '"';
  return out;
}

}  // namespace vesk::platform::text
