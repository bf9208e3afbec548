#pragma once

// Ed25519 signature verification against a raw 32-byte public key (RFC 8032).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/net/Bytes.hpp"

struct evp_pkey_st;

namespace vesk::platform {

class Ed25519PublicKey {
 public:
  // The key from its 32 raw bytes; nothing for any other length. Whether the
  // bytes name a point on the curve shows only at verification.
  static std::optional<Ed25519PublicKey> fromRaw(ByteView bytes);

  const std::array<std::uint8_t, 32>& rawRepresentation() const { return raw_; }

  // True when `signature` (64 bytes) is this key's valid signature of
  // `message`; false for any other signature, of any length.
  bool isValidSignature(ByteView signature, ByteView message) const;

 private:
  Ed25519PublicKey(std::shared_ptr<evp_pkey_st> key, std::array<std::uint8_t, 32> raw)
      : key_(std::move(key)), raw_(raw) {}

  std::shared_ptr<evp_pkey_st> key_;
  std::array<std::uint8_t, 32> raw_;
};

}  // namespace vesk::platform
