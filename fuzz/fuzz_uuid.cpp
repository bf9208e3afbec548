// Reads arbitrary text as a UUID: only the standard 36-character form reads,
// and what reads writes back as the same text in upper case.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/UUID.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto uuid = vesk::platform::UUID::parse(text);
  if (!uuid) return 0;
  const std::string written = uuid->uuidString();
  if (written.size() != 36 || text.size() != 36) std::abort();
  for (std::size_t i = 0; i < 36; ++i) {
    const char c = text[i];
    const char upper = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    if (written[i] != upper) std::abort();
  }
  if (vesk::platform::UUID::parse(written) != uuid) std::abort();
  return 0;
}
