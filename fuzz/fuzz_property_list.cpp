// Stored defaults suites and bundle string tables are property lists read from
// disk; any bytes must parse to a value or to nothing, and a parsed value must
// survive writing (the writers throw for what the reader would refuse, so a
// throw here is a value read that cannot be stored again).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/store/PropertyList.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto value = vesk::platform::parsePropertyList(bytes)) {
    (void)vesk::platform::parsePropertyList(vesk::platform::binaryPropertyList(*value));
    (void)vesk::platform::xmlPropertyList(*value);
  }
  return 0;
}
