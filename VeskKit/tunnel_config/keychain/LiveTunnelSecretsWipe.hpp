#pragma once

// The wipe over the keychain stores: deletes the WireGuard key, the stored
// configuration and the Reality key, in that order, each attempted whatever
// became of the others.

#include "VeskKit/tunnel_config/keychain/RealityDeviceKeyStore.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelConfigKeychain.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelSecretsWiping.hpp"

namespace vesk {

class LiveTunnelSecretsWipe final : public TunnelSecretsWiping {
 public:
  LiveTunnelSecretsWipe(TunnelDeviceKeyStore keys, TunnelConfigKeychain configuration, RealityDeviceKeyStore reality)
      : keys(std::move(keys)), configuration(std::move(configuration)), reality(std::move(reality)) {}

  // Missing items are no failure. When deletions fail, the first failure is
  // thrown once all three were tried: TunnelDeviceKeyStore::StoreError
  // writeFailed for a key, TunnelConfigKeychain::StoreError deleteFailed
  // for the configuration.
  void wipe() const override;

  TunnelDeviceKeyStore keys;
  TunnelConfigKeychain configuration;
  RealityDeviceKeyStore reality;
};

}  // namespace vesk
