#pragma once

// A tunnel device key (WireGuard or Reality) as the key stores give it: the
// raw X25519 private key and its public key, 32 bytes each. The public key's
// base64 text is what the key registration calls send; the private key
// never prints.

#include <iosfwd>
#include <string>

#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

struct TunnelDeviceKeyPair {
  platform::SecureBytes privateKey;
  platform::Bytes publicKey;

  // Standard base64 with padding: 44 characters for a 32-byte key.
  std::string publicKeyBase64() const;

  // "TunnelDeviceKeyPair(public: <base64>, private: <redacted>)".
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // "publicKey" (the base64 text), "privateKey" ("<redacted>").
  platform::Mirror customMirror() const;

  // Member by member; the private keys in time independent of their bytes.
  friend bool operator==(const TunnelDeviceKeyPair&, const TunnelDeviceKeyPair&) = default;
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const TunnelDeviceKeyPair& pair);
};

}  // namespace vesk
