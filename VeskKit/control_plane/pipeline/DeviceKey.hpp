#pragma once

// The device's signing key: a P-256 key bound to this device, whose private
// half no caller ever sees. Signed requests and pairing proofs are made with
// it. Implementations are safe to call from any thread and throw their own
// error type when the key is missing or cannot be used.

#include "platform/net/Bytes.hpp"

namespace vesk {

class DeviceKey {
 public:
  DeviceKey() = default;
  DeviceKey(const DeviceKey&) = delete;
  DeviceKey& operator=(const DeviceKey&) = delete;
  virtual ~DeviceKey() = default;

  // The public key in SEC1 compressed form: 33 bytes, the first 0x02 or
  // 0x03.
  virtual platform::Bytes publicKey() const = 0;

  // An ECDSA P-256 signature over SHA-256 of `canonical`, DER-encoded (a
  // SEQUENCE of r and s, at most 72 bytes).
  virtual platform::Bytes sign(platform::ByteView canonical) const = 0;

  // Whether the private key is present.
  virtual bool exists() const = 0;
};

}  // namespace vesk
