#pragma once

// The device's VLESS-Reality key: the same kind of item as the WireGuard
// key (TunnelDeviceKeyStore), at its own address, with the same calls and
// errors.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"

namespace vesk {

struct RealityDeviceKeyStore {
  static constexpr std::string_view defaultService = "app.vesk.realitykey.v1";

  TunnelDeviceKeyStore store;

  RealityDeviceKeyStore(std::string service, std::string account, std::optional<std::string> accessGroup,
                        bool useDataProtectionKeychain,
                        std::shared_ptr<platform::Keychain> keychain = platform::Keychain::standard())
      : store(std::move(service), std::move(account), std::move(accessGroup), useDataProtectionKeychain,
              std::move(keychain)) {}

  // As TunnelDeviceKeyStore's.
  TunnelDeviceKeyPair loadOrCreate() const { return store.loadOrCreate(); }
  void deleteItem() const { store.deleteItem(); }
};

}  // namespace vesk
