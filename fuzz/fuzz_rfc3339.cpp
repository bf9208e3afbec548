// Dates arrive as text from the control plane and from stored files: no input
// may crash the parse, and whatever parses must write and read back to the
// same millisecond, unless it lies outside the years the text form can hold.
// The first eight bytes are also tried as a date of any value, which the
// writer must either write or refuse.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "VeskKit/foundations/VeskJSON.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr double firstWritable = -62167219200.0;  // 0000-01-01T00:00:00Z
  constexpr double pastLastWritable = 253402300800.0;  // 10000-01-01T00:00:00Z
  if (const auto date = vesk::VeskJSON::rfc3339(text)) {
    const double seconds = date->timeIntervalSince1970();
    const auto written = vesk::VeskJSON::rfc3339String(*date);
    if (!written) {
      if (seconds >= firstWritable && seconds < pastLastWritable) std::abort();
    } else {
      const auto again = vesk::VeskJSON::rfc3339(*written);
      if (!again || std::abs(again->timeIntervalSince1970() - seconds) >= 0.001) std::abort();
    }
  }
  if (size >= sizeof(double)) {
    double seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    (void)vesk::VeskJSON::rfc3339String(vesk::Date(seconds));
  }
  try {
    (void)vesk::VeskJSON::decoder().decode<vesk::Date>(text);
  } catch (const vesk::platform::json::DecodingError&) {
  }
  return 0;
}
