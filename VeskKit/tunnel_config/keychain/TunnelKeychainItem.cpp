/*
 * Holds the address and the keychain handle for the stores built on it, and makes a fresh query
 * from them on each call.
 */
#include "VeskKit/tunnel_config/keychain/TunnelKeychainItem.hpp"

namespace vesk {

TunnelKeychainItem::TunnelKeychainItem(std::string service, std::string account,
                                       std::optional<std::string> accessGroup, bool useDataProtectionKeychain,
                                       std::shared_ptr<platform::Keychain> keychain)
    : service_(std::move(service)),
      account_(std::move(account)),
      accessGroup_(std::move(accessGroup)),
      useDataProtectionKeychain_(useDataProtectionKeychain),
      keychain_(std::move(keychain)) {}

platform::KeychainQuery TunnelKeychainItem::baseQuery() const {
  platform::KeychainQuery query = platform::KeychainQuery::genericPassword(service_, account_, accessGroup_);
  // Set here once, so that items added through this query share the same accessibility.
  query.accessible = platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
  return query;
}

}  // namespace vesk
