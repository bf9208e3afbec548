#pragma once

// Lower-case hexadecimal renderings of bytes.

#include <string>
#include <vector>

#include "platform/net/Bytes.hpp"

namespace vesk::platform {

// Each byte as its two lower-case hexadecimal digits, one string per byte, in
// order; joined without separator they give the usual hexadecimal text (64
// characters for a SHA-256 digest).
std::vector<std::string> hexDigits(ByteView bytes);

// The bytes as one lower-case hexadecimal text, two digits per byte.
std::string hexString(ByteView bytes);

}  // namespace vesk::platform
