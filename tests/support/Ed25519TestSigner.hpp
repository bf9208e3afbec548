#pragma once

// Ed25519 signing for tests, which must sign what the code under test only
// verifies. Straight on OpenSSL; the product itself never signs with Ed25519.

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "platform/net/Bytes.hpp"

namespace vesk::testing {

class Ed25519TestSigner {
 public:
  // The key of a 32-byte secret seed (RFC 8032's "SECRET KEY").
  static Ed25519TestSigner fromSeed(platform::ByteView seed) {
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
    if (key == nullptr) throw std::runtime_error("Ed25519 seed refused");
    return Ed25519TestSigner(key);
  }

  static Ed25519TestSigner generate() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key == nullptr) throw std::runtime_error("Ed25519 key generation failed");
    return Ed25519TestSigner(key);
  }

  platform::Bytes publicKey() const {
    platform::Bytes raw(32);
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length) != 1 || length != 32) {
      throw std::runtime_error("Ed25519 public key unavailable");
    }
    return raw;
  }

  // The 64-byte signature of the message.
  platform::Bytes sign(platform::ByteView message) const {
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    platform::Bytes signature(64);
    std::size_t length = signature.size();
    static const unsigned char empty = 0;
    const unsigned char* data = message.empty() ? &empty : message.data();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &length, data, message.size()) != 1 || length != 64) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    return signature;
  }

 private:
  explicit Ed25519TestSigner(EVP_PKEY* key) : key_(key, EVP_PKEY_free) {}

  std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace vesk::testing
