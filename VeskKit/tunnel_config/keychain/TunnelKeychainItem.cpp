#include "VeskKit/tunnel_config/keychain/TunnelKeychainItem.hpp"

namespace vesk {

platform::KeychainQuery tunnelKeychainItem(const std::string& service, const std::string& account,
                                           const std::optional<std::string>& accessGroup) {
  platform::KeychainQuery query = platform::KeychainQuery::genericPassword(service, account, accessGroup);
  query.accessible = platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
  return query;
}

}  // namespace vesk
