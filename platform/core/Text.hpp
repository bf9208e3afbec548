#pragma once

// Text is UTF-8 in std::string. These helpers give it the behaviour the
// platform's strings have implicitly: canonical equality and hashing,
// grapheme counts, trimming and locale-aware upper-casing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform::text {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one
// replacement for each maximal subpart (the practice Unicode recommends:
// "\xE2\x82" cut short is one U+FFFD, an overlong "\xC0\xAF" is two). Valid
// text comes back unchanged. For outside text entering values that are later
// written as JSON, whose encoder refuses invalid UTF-8.
std::string repairedUTF8(std::string_view text);

// True when the text is well-formed UTF-8 throughout.
bool isValidUTF8(std::string_view text);

// The text in Unicode normalization form C. Invalid UTF-8 is replaced by
// U+FFFD first. A text ICU cannot take (longer than its 32-bit lengths, or
// than it can hold) comes back unchanged, as it does when ICU fails.
std::string nfc(std::string_view text);

// True when the two texts are canonically equivalent ("é" precomposed equals
// "e" with a combining acute): their nfc forms are equal.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Texts of values compare as Unicode text: canonically equal, so two texts
// that differ only in how their characters are composed are equal. Absent
// equals only absent; lists are equal element by element.
inline bool sameText(const std::string& a, const std::string& b) { return canonicallyEqual(a, b); }

inline bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || sameText(*a, *b);
}

inline bool sameText(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!sameText(a[i], b[i])) return false;
  }
  return true;
}

// A hash that agrees for canonically equivalent texts: the hash of the nfc
// form.
std::size_t canonicalHash(std::string_view text);

// Number of user-perceived characters (extended grapheme clusters). ICU
// counts in 32-bit positions: a text it cannot take counts one character per
// byte, never fewer than it holds, so a bound on a length refuses it.
std::size_t graphemeCount(std::string_view text);

// The user-perceived characters of the text, in order, each as its UTF-8
// bytes. Invalid UTF-8 is replaced by U+FFFD first. A text ICU cannot take
// gives none.
std::vector<std::string> graphemes(std::string_view text);

// Removes leading and trailing white space and newlines: the space
// separators, U+0009 to U+000D, U+0085 and the line and paragraph separators.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// The text without any of the characters trimmingWhitespaceAndNewlines
// trims, wherever they stand. Ill-formed UTF-8 is kept as it is.
std::string removingWhitespaceAndNewlines(std::string_view text);

// Upper case by the rules of the locale (a BCP 47 tag; empty for the root).
// A tag ICU cannot read, or too long for it, is taken as the root; a text ICU
// cannot take comes back unchanged.
std::string uppercased(std::string_view text, std::string_view localeTag = "");

// Lower case by the root locale's rules, the same whatever the process's
// locale; a text ICU cannot take comes back unchanged.
std::string lowercased(std::string_view text);

// The quoted debug form: in double quotes, with a backslash before `"`, `'`
// and `\`, `\0`, `\t`, `\n`, `\r`, other control characters as `\u{X}`.
std::string quotedDebug(std::string_view text);

}  // namespace vesk::platform::text
