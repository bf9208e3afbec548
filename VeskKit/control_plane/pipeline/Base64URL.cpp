#include "VeskKit/control_plane/pipeline/Base64URL.hpp"

#include "platform/net/Base64.hpp"

namespace vesk::Base64URL {

std::string encodeNoPad(platform::ByteView bytes) { return platform::base64::encodeURLNoPad(bytes); }

std::optional<platform::Bytes> decodeNoPad(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  while (standard.size() % 4 != 0) standard.push_back('=');
  return platform::base64::decode(standard);
}

}  // namespace vesk::Base64URL
