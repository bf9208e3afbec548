/*
 * Gives the public key as base64 text and builds the printed forms from it, with a fixed redaction
 * marker standing where the private key would, so neither the description, the mirror nor the
 * stream output reads the private bytes.
 */
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyPair.hpp"

#include <ostream>

#include "platform/net/Base64.hpp"

namespace vesk {

std::string TunnelDeviceKeyPair::publicKeyBase64() const { return platform::base64::encode(publicKey); }

std::string TunnelDeviceKeyPair::description() const {
  return "TunnelDeviceKeyPair(public: " + publicKeyBase64() + ", private: " + std::string(platform::redacted) + ")";
}

platform::Mirror TunnelDeviceKeyPair::customMirror() const {
  return {platform::Mirror::DisplayStyle::structure,
          {{"publicKey", publicKeyBase64()}, {"privateKey", std::string(platform::redacted)}}};
}

std::ostream& operator<<(std::ostream& os, const TunnelDeviceKeyPair& pair) { return os << pair.description(); }

}  // namespace vesk
