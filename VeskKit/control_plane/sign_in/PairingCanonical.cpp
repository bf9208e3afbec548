/*
 * Builds the framed byte string in two passes, first checking and summing the field sizes, then
 * writing, so an oversized field throws before any output is allocated.
 */
#include "VeskKit/control_plane/sign_in/PairingCanonical.hpp"

#include <cstdint>
#include <stdexcept>

namespace vesk::PairingCanonical {

platform::Bytes bytes(const std::vector<std::string_view>& fields) {
  std::size_t total = 0;
  for (const std::string_view field : fields) {
    if (field.size() > maxFieldSize) throw std::length_error("pairing field too long to frame");
    total += 4 + field.size();
  }
  platform::Bytes out;
  out.reserve(total);
  for (const std::string_view field : fields) {
    // Lossless, because the first pass refused sizes above 32 bits.
    const auto size = static_cast<std::uint32_t>(field.size());
    // Most significant byte first: a size of 258 is written as 0, 0, 1, 2.
    out.push_back(static_cast<std::uint8_t>(size >> 24));
    out.push_back(static_cast<std::uint8_t>(size >> 16));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.push_back(static_cast<std::uint8_t>(size));
    const platform::ByteView view = platform::asBytes(field);
    out.insert(out.end(), view.begin(), view.end());
  }
  return out;
}

}  // namespace vesk::PairingCanonical
