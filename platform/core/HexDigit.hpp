#pragma once

// The value of one hexadecimal digit, the one reading every parser here
// shares.

namespace vesk::platform {

// Which letters a hexadecimal reading accepts: texts this system writes
// itself are read back in lower case only.
enum class HexLetters { eitherCase, lowerCase };

// The value 0 to 15 of one hexadecimal digit; -1 for any other character.
constexpr int hexDigitValue(char c, HexLetters letters = HexLetters::eitherCase) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (letters == HexLetters::eitherCase && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace vesk::platform
