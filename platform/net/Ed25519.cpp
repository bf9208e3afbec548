/*
 * Verifies Ed25519 signatures with OpenSSL. fromRaw parses the raw bytes once into a shared
 * EVP_PKEY, and isValidSignature sets up a fresh context around that key for each call.
 */
#include "platform/net/Ed25519.hpp"

#include <openssl/evp.h>

#include <algorithm>

#include "platform/net/CryptoError.hpp"

namespace vesk::platform {

std::optional<Ed25519PublicKey> Ed25519PublicKey::fromRaw(ByteView bytes) {
  if (bytes.size() != 32) return std::nullopt;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes.data(), bytes.size());
  if (key == nullptr) {
    clearOpenSSLErrors();
    return std::nullopt;
  }
  std::array<std::uint8_t, 32> raw{};
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return Ed25519PublicKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free), raw);
}

bool Ed25519PublicKey::isValidSignature(ByteView signature, ByteView message) const {
  if (signature.size() != 64) return false;
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 hashes the message itself: no digest is named.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1) {
    // A failed setup says nothing about the signature, so it throws instead of returning false.
    throw CryptoError::fromOpenSSL("Ed25519 verification");
  }
  const bool valid =
      EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
  // A rejected signature can leave entries in OpenSSL's per-thread error queue, which a later
  // failure could report as its own.
  clearOpenSSLErrors();
  return valid;
}

}  // namespace vesk::platform
