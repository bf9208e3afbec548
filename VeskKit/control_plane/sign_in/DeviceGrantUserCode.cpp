#include "VeskKit/control_plane/sign_in/DeviceGrantUserCode.hpp"

#include <algorithm>
#include <vector>

#include "platform/core/Text.hpp"

namespace vesk::DeviceGrantUserCode {

std::string formatted(std::string_view code) {
  const std::vector<std::string> characters = platform::text::graphemes(code);
  if (characters.size() != length) return std::string(code);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    if (i == length / 2) out += '-';
    out += characters[i];
  }
  return out;
}

bool isValid(std::string_view code) {
  std::string stripped(code);
  stripped.erase(std::remove(stripped.begin(), stripped.end(), '-'), stripped.end());
  // Upper-casing may change a character's length ("ß" becomes "SS"), so the
  // count is taken afterwards. The alphabet is ASCII: eight of its letters
  // are exactly eight bytes.
  const std::string upper = platform::text::uppercased(stripped);
  return upper.size() == length &&
         std::all_of(upper.begin(), upper.end(), [](char c) { return alphabet.find(c) != std::string_view::npos; });
}

}  // namespace vesk::DeviceGrantUserCode
