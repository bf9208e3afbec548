// Reads arbitrary bytes as the preferences file. Only a document that is not
// a JSON object may be refused (ill-formed UTF-8 and numbers beyond a double
// are read member by member); anything else that escapes, or a value that
// does not survive a write and a second read, is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/foundations/VeskPreferences.hpp"
#include "platform/core/JSON.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = vesk::platform::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vesk::VeskPreferences preferences;
  try {
    preferences = json::decode<vesk::VeskPreferences>(text);
  } catch (const json::DecodingError&) {
    return 0;
  }
  if (json::decode<vesk::VeskPreferences>(json::encode(preferences)) != preferences) std::abort();
  return 0;
}
