#pragma once

// The body of the start-pairing call ("POST /v1/auth/start-pairing"), which
// registers the device key and opens a pairing. The key's algorithm word is
// always "ecdsa-p256": the initializer sets it and takes no parameter for it.
//
// JSON form, written in this order: "device_public_key",
// "device_public_key_alg", "platform", "app_version", "client_nonce",
// "device_storage_tier", "verification_token", "device_public_key_proof",
// "install_id". The last four are left out when absent, never written as
// null.

#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct StartPairingRequest {
  StartPairingRequest(std::string devicePublicKey, std::string platform, std::string appVersion,
                      std::string clientNonce, std::optional<std::string> deviceStorageTier,
                      std::optional<std::string> verificationToken, std::optional<std::string> devicePublicKeyProof,
                      std::optional<std::string> installID);

  // The device key's public key in its wire hex form.
  std::string devicePublicKey;
  // DeviceKeyAlgorithm::ecdsaP256.
  std::string devicePublicKeyAlg;
  // A PairingPlatform word.
  std::string platform;
  std::string appVersion;
  // The client nonce of this pairing.
  std::string clientNonce;
  // A DeviceStorageTier word.
  std::optional<std::string> deviceStorageTier;
  // The verification token being exchanged; absent when the pairing is
  // opened for approval on another device.
  std::optional<std::string> verificationToken;
  // The proof that this device holds its key.
  std::optional<std::string> devicePublicKeyProof;
  // The install identity.
  std::optional<std::string> installID;

  friend bool operator==(const StartPairingRequest&, const StartPairingRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<StartPairingRequest> {
  static Value encode(const StartPairingRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
