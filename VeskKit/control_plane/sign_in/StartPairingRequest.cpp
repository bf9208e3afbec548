#include "VeskKit/control_plane/sign_in/StartPairingRequest.hpp"

#include "VeskKit/control_plane/sign_in/DeviceKeyAlgorithm.hpp"

namespace vesk {

StartPairingRequest::StartPairingRequest(std::string devicePublicKey, std::string platform, std::string appVersion,
                                         std::string clientNonce, std::optional<std::string> deviceStorageTier,
                                         std::optional<std::string> verificationToken,
                                         std::optional<std::string> devicePublicKeyProof,
                                         std::optional<std::string> installID)
    : devicePublicKey(std::move(devicePublicKey)),
      devicePublicKeyAlg(DeviceKeyAlgorithm::ecdsaP256),
      platform(std::move(platform)),
      appVersion(std::move(appVersion)),
      clientNonce(std::move(clientNonce)),
      deviceStorageTier(std::move(deviceStorageTier)),
      verificationToken(std::move(verificationToken)),
      devicePublicKeyProof(std::move(devicePublicKeyProof)),
      installID(std::move(installID)) {}

}  // namespace vesk

namespace vesk::platform::json {

Value Coding<StartPairingRequest>::encode(const StartPairingRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("device_public_key", request.devicePublicKey);
  c.encode("device_public_key_alg", request.devicePublicKeyAlg);
  c.encode("platform", request.platform);
  c.encode("app_version", request.appVersion);
  c.encode("client_nonce", request.clientNonce);
  c.encodeIfPresent("device_storage_tier", request.deviceStorageTier);
  c.encodeIfPresent("verification_token", request.verificationToken);
  c.encodeIfPresent("device_public_key_proof", request.devicePublicKeyProof);
  c.encodeIfPresent("install_id", request.installID);
  return c.take();
}

}  // namespace vesk::platform::json
