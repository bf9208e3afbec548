#include "platform/net/SecureBytes.hpp"

#include <openssl/crypto.h>

namespace vesk::platform {

void wipe(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
  if (this != &other) {
    wipe(bytes_);
    bytes_ = std::vector<std::uint8_t>(other.bytes_);
  }
  return *this;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  if (this != &other) {
    wipe(bytes_);
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

bool constantTimeEquals(ByteView a, ByteView b) {
  return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

bool constantTimeEquals(std::string_view a, std::string_view b) { return constantTimeEquals(asBytes(a), asBytes(b)); }

bool operator==(const SecureBytes& a, const SecureBytes& b) {
  return constantTimeEquals(ByteView(a.data(), a.size()), ByteView(b.data(), b.size()));
}

}  // namespace vesk::platform
