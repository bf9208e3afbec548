// Reads arbitrary bytes as the ad-block fingerprint file. Every input must
// read as some record, never throw, and a record must read back the same
// after it is written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/tunnel_config/provider/AdBlockFingerprintStore.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Record = vesk::AdBlockFingerprintStore::Record;
  const Record record = Record::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!(Record::parse(record.encoded()) == record)) std::abort();
  return 0;
}
