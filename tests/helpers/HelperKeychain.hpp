#pragma once

// The keychain a helper process is told to open on its command line:
// "files <folder>" or "secret-service <lock file>".

#include <memory>
#include <string_view>

#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"

namespace vesk::testing {

// Nothing for an unknown backend name.
inline std::shared_ptr<platform::Keychain> helperKeychain(std::string_view backend, const char* path) {
  if (backend == "files") return std::make_shared<platform::FileKeychain>(path);
  if (backend == "secret-service") return std::make_shared<platform::SecretServiceKeychain>(path);
  return nullptr;
}

}  // namespace vesk::testing
