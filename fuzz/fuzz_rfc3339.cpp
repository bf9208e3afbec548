// Dates arrive as text from the control plane and from stored files: no input
// may crash the parse, and whatever parses must write and read back to the
// same millisecond.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/foundations/VeskJSON.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only dates whose UTC year still has four digits can be written back.
  constexpr double firstWritable = -62135596800.0;  // 0001-01-01T00:00:00Z
  constexpr double lastWritable = 253370764800.0;   // 9999-01-01T00:00:00Z
  if (const auto date = vesk::VeskJSON::rfc3339(text);
      date && date->timeIntervalSince1970() >= firstWritable && date->timeIntervalSince1970() < lastWritable) {
    const auto again = vesk::VeskJSON::rfc3339(vesk::VeskJSON::rfc3339String(*date));
    if (!again || std::abs(again->timeIntervalSince1970() - date->timeIntervalSince1970()) >= 0.001) std::abort();
  }
  try {
    (void)vesk::VeskJSON::decoder().decode<vesk::Date>(text);
  } catch (const vesk::platform::json::DecodingError&) {
  }
  return 0;
}
