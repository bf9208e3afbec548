// Keys, pins, signatures and nonces arrive as base64 text from the network
// and from stored files: no input may crash a decoder, and the strict
// decoders accept only the one canonical text of some bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/Base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesk::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto bytes = base64::decode(text); bytes && base64::encode(*bytes) != text) std::abort();
  if (const auto bytes = base64::decodeURLNoPad(text); bytes && base64::encodeURLNoPad(*bytes) != text) std::abort();
  return 0;
}
