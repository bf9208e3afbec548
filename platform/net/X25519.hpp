#pragma once

// X25519 key pairs in their raw 32-byte forms (RFC 7748), for tunnel keys.
// The private key never prints: its description is "<redacted>".

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/SecureBytes.hpp"

struct evp_pkey_st;

namespace vesk::platform {

class X25519PrivateKey {
 public:
  // A fresh key from the secure generator; throws CryptoError.
  static X25519PrivateKey generate();
  // The key from its 32 raw bytes, kept as given; nothing for another length.
  static std::optional<X25519PrivateKey> fromRaw(ByteView bytes);

  // The 32 raw private bytes; the caller keeps them wiped.
  SecureBytes rawRepresentation() const;
  // The matching public key, 32 raw bytes.
  std::array<std::uint8_t, 32> publicKey() const;

  static constexpr std::string_view description() { return redacted; }
  static Mirror customMirror() { return {Mirror::DisplayStyle::structure, {{"key", std::string(redacted)}}}; }

 private:
  explicit X25519PrivateKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}

  std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace vesk::platform
