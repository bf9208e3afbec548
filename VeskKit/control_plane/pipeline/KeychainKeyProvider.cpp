/*
 * Builds the device key on the provider's keychain and creates a missing item before handing the
 * key out, so a failed creation surfaces here.
 */
#include "VeskKit/control_plane/pipeline/KeychainKeyProvider.hpp"

#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"

namespace vesk {

KeychainKeyProvider::KeychainKeyProvider(std::shared_ptr<platform::Keychain> keychain)
    : keychain_(std::move(keychain)) {}

std::shared_ptr<DeviceKey> KeychainKeyProvider::deviceKey() const {
  auto key = std::make_shared<KeychainDeviceKey>(DeviceIdentity::secureEnclaveKey(keychain_));
  key->createIfNeeded();
  return key;
}

}  // namespace vesk
