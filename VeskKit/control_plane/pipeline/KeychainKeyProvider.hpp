#pragma once

// The kit's device-key provider: the keychain-held key of DeviceIdentity,
// made on first use. Its storage tier is "unknown": the key is not bound to
// hardware, and the control plane is never told otherwise.

#include <memory>
#include <string_view>

#include "VeskKit/control_plane/pipeline/DeviceKeyProviding.hpp"
#include "platform/keychain/Keychain.hpp"

namespace vesk {

class KeychainKeyProvider final : public DeviceKeyProviding {
 public:
  explicit KeychainKeyProvider(std::shared_ptr<platform::Keychain> keychain = platform::Keychain::standard());

  // DeviceIdentity::secureEnclaveKey(), after its createIfNeeded(); its
  // KeychainDeviceKey::KeyError passes through.
  std::shared_ptr<DeviceKey> deviceKey() const override;
  // DeviceStorageTier::unknown.
  std::string_view storageTier() const override { return "unknown"; }

 private:
  std::shared_ptr<platform::Keychain> keychain_;
};

}  // namespace vesk
