#pragma once

// Random bytes from OpenSSL's cryptographically secure generator, safe from
// any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/net/Bytes.hpp"

namespace vesk::platform {

struct SecureRandom {
  SecureRandom() = delete;

  // Fills the buffer; false when the generator cannot deliver (for instance
  // before the system has gathered entropy), leaving the buffer's content
  // unspecified. Callers that have a fallback of their own use it then.
  [[nodiscard]] static bool fill(std::span<std::uint8_t> buffer);

  // `count` fresh bytes, or nothing when the generator cannot deliver.
  static std::optional<Bytes> bytes(std::size_t count);
};

}  // namespace vesk::platform
