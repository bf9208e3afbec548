#pragma once

// The address shared by the three tunnel items (the stored configuration and
// the two device keys): a generic password by service and account, in the
// access group only when one is given, readable after the first unlock on
// this device only. Nothing on this host synchronises items, so every item
// stays on the device.

#include <memory>
#include <optional>
#include <string>

#include "platform/keychain/Keychain.hpp"

namespace vesk {

class TunnelKeychainItem {
 public:
  // The item at `service` and `account`, in `accessGroup` when one is given,
  // of `keychain`. This host has one keychain, so `useDataProtectionKeychain`
  // is kept for the app that builds the store and changes no query.
  TunnelKeychainItem(std::string service, std::string account, std::optional<std::string> accessGroup,
                     bool useDataProtectionKeychain, std::shared_ptr<platform::Keychain> keychain);

  const std::string& service() const { return service_; }
  const std::string& account() const { return account_; }
  const std::optional<std::string>& accessGroup() const { return accessGroup_; }
  bool useDataProtectionKeychain() const { return useDataProtectionKeychain_; }

  // The item's address, as every call by address asks for it.
  platform::KeychainQuery baseQuery() const;

 protected:
  platform::Keychain& keychain() const { return *keychain_; }

 private:
  std::string service_;
  std::string account_;
  std::optional<std::string> accessGroup_;
  bool useDataProtectionKeychain_;
  std::shared_ptr<platform::Keychain> keychain_;
};

}  // namespace vesk
