#pragma once

// An Ed25519 key pair that signs, for tests standing in for the control
// plane's pairing key: the kit itself only ever verifies. Link OpenSSL's
// crypto library to use it.

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/net/Bytes.hpp"
#include "platform/net/Hex.hpp"

namespace vesk::testing {

class Ed25519TestSigner {
 public:
  // A fresh key.
  Ed25519TestSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("Ed25519 key generation failed");
  }
  // The key of a 32-byte secret (RFC 8032's "SECRET KEY").
  explicit Ed25519TestSigner(platform::ByteView secret)
      : key_(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret.data(), secret.size()), EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("bad Ed25519 secret");
  }

  platform::Bytes publicKey() const {
    platform::Bytes raw(32);
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &size) != 1) throw std::runtime_error("public key");
    return raw;
  }
  std::string publicKeyHex() const { return platform::hexString(publicKey()); }

  platform::Bytes sign(platform::ByteView message) const {
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    platform::Bytes signature(64);
    std::size_t size = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    return signature;
  }

 private:
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

}  // namespace vesk::testing
