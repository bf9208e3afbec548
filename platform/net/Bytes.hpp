#pragma once

// Byte strings as the network and crypto layers pass them: owned bytes and a
// read-only view of someone else's.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The text's UTF-8 bytes, viewed in place.
inline ByteView asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text's UTF-8 bytes, copied.
inline Bytes bytes(std::string_view text) {
  const ByteView view = asBytes(text);
  return Bytes(view.begin(), view.end());
}

// The bytes as text, unchanged (no UTF-8 check).
inline std::string string(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace vesk::platform
