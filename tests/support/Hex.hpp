#pragma once

// Bytes written in hexadecimal, for fixtures. The text must be valid.

#include <string_view>

#include "platform/net/Bytes.hpp"
#include "platform/net/Hex.hpp"

namespace vesk::testing {

inline platform::Bytes fromHex(std::string_view hex) { return *platform::bytesFromHex(hex); }

}  // namespace vesk::testing
