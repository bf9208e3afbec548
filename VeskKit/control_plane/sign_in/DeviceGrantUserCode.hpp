#pragma once

// The user code of the device grant: eight letters from an alphabet without
// vowels, digits or Y (so no word and no look-alike can be spelled), shown
// as four letters, "-", four letters.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::DeviceGrantUserCode {

inline constexpr std::string_view alphabet = "BCDFGHJKLMNPQRSTVWXZ";
// Characters, without the separator.
inline constexpr std::size_t length = 8;

// A text of exactly eight characters as its first four, "-" and its last
// four; any other text unchanged. Neither the case nor the alphabet is
// looked at.
std::string formatted(std::string_view code);

// True when the text without every "-", upper-cased, is eight letters of
// the alphabet: "bcdf-ghjk" is valid, a space, digit, vowel or Y is not.
bool isValid(std::string_view code);

}  // namespace vesk::DeviceGrantUserCode
