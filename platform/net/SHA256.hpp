#pragma once

// SHA-256 of a byte string in one call.

#include <array>
#include <cstdint>

#include "platform/net/Bytes.hpp"

namespace vesk::platform {

using SHA256Digest = std::array<std::uint8_t, 32>;

struct SHA256 {
  SHA256() = delete;

  // The digest of the bytes; throws CryptoError only when OpenSSL itself is
  // broken.
  static SHA256Digest hash(ByteView data);
};

}  // namespace vesk::platform
