// Keys, pins, signatures and nonces arrive as base64 text from the network
// and from stored files: no input may crash a decoder, the strict decoders
// accept only the one canonical text of some bytes, and the lenient base64url
// reading gives the bytes whose unpadded base64url is the text normalised.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "platform/net/Base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesk::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto bytes = base64::decode(text); bytes && base64::encode(*bytes) != text) std::abort();
  if (const auto bytes = base64::decodeURLNoPad(text); bytes && base64::encodeURLNoPad(*bytes) != text) std::abort();
  if (const auto bytes = vesk::Base64URL::decodeNoPad(text)) {
    std::string normalised;
    for (const char c : text) {
      if (c == '+') normalised += '-';
      else if (c == '/') normalised += '_';
      else if (c != '=') normalised += c;
    }
    if (vesk::Base64URL::encodeNoPad(*bytes) != normalised) std::abort();
  }
  return 0;
}
