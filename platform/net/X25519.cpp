#include "platform/net/X25519.hpp"

#include <openssl/evp.h>

#include "platform/net/CryptoError.hpp"

namespace vesk::platform {

X25519PrivateKey X25519PrivateKey::generate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  if (key == nullptr) throw CryptoError::fromOpenSSL("X25519 key generation");
  return X25519PrivateKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

std::optional<X25519PrivateKey> X25519PrivateKey::fromRaw(ByteView bytes) {
  if (bytes.size() != 32) return std::nullopt;
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes.data(), bytes.size());
  if (key == nullptr) throw CryptoError::fromOpenSSL("X25519 key import");
  return X25519PrivateKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

SecureBytes X25519PrivateKey::rawRepresentation() const {
  SecureBytes out(32);
  std::size_t length = out.size();
  if (EVP_PKEY_get_raw_private_key(key_.get(), out.data(), &length) != 1 || length != 32) {
    throw CryptoError::fromOpenSSL("X25519 key export");
  }
  return out;
}

std::array<std::uint8_t, 32> X25519PrivateKey::publicKey() const {
  std::array<std::uint8_t, 32> out{};
  std::size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(key_.get(), out.data(), &length) != 1 || length != 32) {
    throw CryptoError::fromOpenSSL("X25519 public key");
  }
  return out;
}

}  // namespace vesk::platform
