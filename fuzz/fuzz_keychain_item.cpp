// Reads arbitrary bytes as an item file of the file keychain (files another
// process of the user, or a damaged disk, may have left). Refusing is fine;
// an item that is read must be written and read back as the same item.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/keychain/KeychainItemFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vesk::platform::KeychainItemFile;
  const auto record = KeychainItemFile::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) return 0;
  if (!record->query.isWellFormed()) std::abort();
  const auto text = KeychainItemFile::encode(*record);
  const auto again = KeychainItemFile::decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!again || again->query.identity() != record->query.identity() || again->query.accessible != record->query.accessible ||
      again->id != record->id || !(again->secret == record->secret)) {
    std::abort();
  }
  return 0;
}
