#include "platform/net/SecureRandom.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "platform/net/CryptoError.hpp"

namespace vesk::platform {

bool SecureRandom::fill(std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    const std::size_t chunk = std::min<std::size_t>(buffer.size(), INT_MAX);
    if (RAND_bytes(buffer.data(), static_cast<int>(chunk)) != 1) {
      clearOpenSSLErrors();
      return false;
    }
    buffer = buffer.subspan(chunk);
  }
  return true;
}

std::optional<Bytes> SecureRandom::bytes(std::size_t count) {
  Bytes out(count);
  if (!fill(out)) return std::nullopt;
  return out;
}

}  // namespace vesk::platform
