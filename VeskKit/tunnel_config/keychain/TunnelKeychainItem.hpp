#pragma once

// The address shared by the three tunnel items (the stored configuration and
// the two device keys): a generic password by service and account, in the
// access group only when one is given, readable after the first unlock on
// this device only. Nothing on this host synchronises items, so every item
// stays on the device.

#include <optional>
#include <string>

#include "platform/keychain/Keychain.hpp"

namespace vesk {

platform::KeychainQuery tunnelKeychainItem(const std::string& service, const std::string& account,
                                           const std::optional<std::string>& accessGroup);

}  // namespace vesk
