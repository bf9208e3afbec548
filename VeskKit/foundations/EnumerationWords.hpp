#pragma once

// Enumerations that are stored and sent as words. An enumeration joins by
// specialising EnumerationWords with its table of cases and words in
// declaration order; the table alone then gives the list of cases, the word
// of a case (rawValue) and the case of a word (enumerationFromWord), so a
// case added to the table is known to all three at once.
//
//   template <> struct EnumerationWords<Fruit> {
//     static constexpr std::string_view typeName = "Fruit";
//     static constexpr std::array<std::pair<Fruit, std::string_view>, 2> table = {{
//         {Fruit::apple, "apple"}, {Fruit::pear, "pear"}}};
//   };
//
// Words are matched exactly and case-sensitively. For JSON, a Coding may
// derive from LenientWordCoding (an unknown word reads as a given case) or
// StrictWordCoding (an unknown word is a data-corrupted error).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/JSON.hpp"

namespace vesk {

template <class E>
struct EnumerationWords;

template <class E>
concept WordEnumeration = requires {
  EnumerationWords<E>::table;
  { EnumerationWords<E>::typeName } -> std::convertible_to<std::string_view>;
};

namespace enumeration_words_detail {

template <class E, std::size_t N>
constexpr std::array<E, N> casesOf(const std::array<std::pair<E, std::string_view>, N>& table) {
  std::array<E, N> cases{};
  for (std::size_t i = 0; i < N; ++i) cases[i] = table[i].first;
  return cases;
}

}  // namespace enumeration_words_detail

// Every case, in declaration order.
template <WordEnumeration E>
inline constexpr auto enumerationCases = enumeration_words_detail::casesOf(EnumerationWords<E>::table);

// The case's word; a value outside the enumeration gives the first case's.
template <WordEnumeration E>
constexpr std::string_view rawValue(E value) {
  for (const auto& [item, word] : EnumerationWords<E>::table) {
    if (item == value) return word;
  }
  return EnumerationWords<E>::table[0].second;
}

// The case whose word is exactly `word`; none otherwise, with no fallback.
template <WordEnumeration E>
constexpr std::optional<E> enumerationFromWord(std::string_view word) {
  for (const auto& [item, itemWord] : EnumerationWords<E>::table) {
    if (itemWord == word) return item;
  }
  return std::nullopt;
}

}  // namespace vesk

namespace vesk::platform::json {

// A single string. A word that names no case reads as `fallback`; a value
// that is not a string is still a decoding error.
template <WordEnumeration E, E fallback>
struct LenientWordCoding {
  static E decode(const Decoder& d) { return enumerationFromWord<E>(d.decodeString()).value_or(fallback); }
  static Value encode(E value, const Encoder&) { return std::string(rawValue(value)); }
};

// A single string. A word that names no case is a data-corrupted error
// ("Cannot initialize <type name> from invalid String value <word>").
template <WordEnumeration E>
struct StrictWordCoding {
  static E decode(const Decoder& d) {
    return decodeRawEnum<E>(d, EnumerationWords<E>::typeName,
                            [](std::string_view word) { return enumerationFromWord<E>(word); });
  }
  static Value encode(E value, const Encoder&) { return std::string(rawValue(value)); }
};

}  // namespace vesk::platform::json
