#pragma once

// Base64 (RFC 4648) written and read strictly. OpenSSL's decoders skip
// blanks and line breaks and accept a missing pad; these accept only the
// canonical text of some bytes, so one byte string has exactly one text.

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Bytes.hpp"

namespace vesk::platform::base64 {

// Standard alphabet ("+", "/") with "=" padding to a multiple of four.
std::string encode(ByteView bytes);

// The bytes of a standard, padded text; nothing when the length is not a
// multiple of four, a character lies outside the alphabet (blanks and line
// breaks included), "=" appears anywhere but in the last one or two places,
// or the bits after the last whole byte are not zero.
std::optional<Bytes> decode(std::string_view text);

// URL-safe alphabet ("-", "_") without padding (RFC 4648, section 5).
std::string encodeURLNoPad(ByteView bytes);

// The bytes of an unpadded URL-safe text; nothing when the length is 1
// modulo 4, a character lies outside the URL-safe alphabet ("+", "/" and
// "=" included), or the bits after the last whole byte are not zero.
std::optional<Bytes> decodeURLNoPad(std::string_view text);

}  // namespace vesk::platform::base64
