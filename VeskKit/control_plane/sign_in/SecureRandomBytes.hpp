#pragma once

// Random bytes for the values a sign-in must not let anyone guess: the PKCE
// verifier, the OAuth state and the identity-token nonce.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/net/Bytes.hpp"

namespace vesk {

// `count` bytes from the secure generator. When that generator cannot
// deliver, every byte is instead the low 8 bits of a fresh 64-bit value from
// the kernel's random source (getrandom); that failure is not reported. Only
// when the kernel's source fails too does it throw std::system_error, so it
// never hands out bytes nobody drew. A count of 0 gives no bytes. Safe from
// any thread.
platform::Bytes secureRandomBytes(std::size_t count);

// The same with `fill` in place of the secure generator (true when it
// filled the buffer), so the fallback can be exercised.
platform::Bytes secureRandomBytes(std::size_t count, bool (*fill)(std::span<std::uint8_t>));

}  // namespace vesk
