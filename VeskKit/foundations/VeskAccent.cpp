/*
 * Reads and writes the accent as its word; the fallback to the default accent happens only on
 * reading.
 */
#include "VeskKit/foundations/VeskAccent.hpp"

#include <string>

namespace vesk::platform::json {

VeskAccent Coding<VeskAccent>::decode(const Decoder& d) {
  const std::string word = d.decodeString();
  return veskAccentFromRawValue(word).value_or(defaultVeskAccent);
}

Value Coding<VeskAccent>::encode(VeskAccent accent, const Encoder&) { return std::string(rawValue(accent)); }

}  // namespace vesk::platform::json
