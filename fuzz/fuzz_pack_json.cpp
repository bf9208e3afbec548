// Country packs and their signature files arrive from the network and from
// disk and are read by the strict pack reader: no input may crash or hang
// it, whatever it keeps is at most nine levels deep (the ninth always
// empty) with every string well-formed UTF-8, and on plain ASCII without
// escapes or zero bytes it accepts exactly what a conforming JSON parser
// accepts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"

namespace {

bool isWellFormedUTF8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    char32_t scalar = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      scalar = (scalar << 6) | (b & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (scalar < smallest[length] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Checks the kept tree; `level` counts the outermost container as 1.
void check(const vesk::PackJSON& value, std::size_t level) {
  if (const auto* text = value.string(); text && !isWellFormedUTF8(*text)) std::abort();
  const bool container = value.object() || value.array();
  if (!container) return;
  if (level > vesk::PackJSON::keptLevels + 1) std::abort();
  if (level == vesk::PackJSON::keptLevels + 1) {
    if ((value.object() && !value.object()->empty()) || (value.array() && !value.array()->empty())) std::abort();
    return;
  }
  if (const auto* members = value.object()) {
    for (const auto& [key, member] : *members) {
      if (!isWellFormedUTF8(key)) std::abort();
      check(member, level + 1);
    }
  }
  if (const auto* elements = value.array()) {
    for (const auto& element : *elements) check(element, level + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool accepted = false;
  try {
    check(vesk::PackJSON::parse({data, size}), 1);
    accepted = true;
  } catch (const vesk::PackJSON::Invalid&) {
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t openings = 0;
  bool plain = true;
  for (const char c : text) {
    if (c == '[' || c == '{') ++openings;
    // nlohmann also stops at a zero byte, as if the input ended there.
    if (c == '\\' || c == '\0' || static_cast<unsigned char>(c) >= 0x80) plain = false;
  }
  if (plain && openings <= vesk::PackJSON::maxOpenContainers &&
      nlohmann::json::accept(text.begin(), text.end()) != accepted) {
    std::abort();
  }
  return 0;
}
