#pragma once

// Lower-case hexadecimal renderings of bytes, and the one strict reading of
// hexadecimal text back into bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/HexDigit.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk::platform {

// Each byte as its two lower-case hexadecimal digits, one string per byte, in
// order; joined without separator they give the usual hexadecimal text (64
// characters for a SHA-256 digest).
std::vector<std::string> hexDigits(ByteView bytes);

// The bytes as one lower-case hexadecimal text, two digits per byte.
std::string hexString(ByteView bytes);

// The bytes the text spells, two digits per byte from the start; nothing for
// an odd length or any character that is not a digit `letters` allows
// (no blanks, signs or "0x"). The empty text gives no bytes.
std::optional<Bytes> bytesFromHex(std::string_view text, HexLetters letters = HexLetters::eitherCase);

}  // namespace vesk::platform
