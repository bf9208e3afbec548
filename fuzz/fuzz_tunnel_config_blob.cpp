// Reads arbitrary bytes as the stored tunnel configuration, which the tunnel
// provider takes from the keychain, and as the tunnel settings alone. A
// decoding error is the only refusal; what is read must read back the same
// after it is written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"
#include "VeskKit/tunnel_config/plan/TunnelSettings.hpp"
#include "fuzz/WireRoundTrip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto settings = vesk::fuzzing::readWire<vesk::TunnelSettings>(bytes)) {
    const auto again = vesk::fuzzing::writtenAndReadBack(*settings, true);
    if (!(*again == *settings)) std::abort();
  }

  const auto blob = vesk::fuzzing::readWire<vesk::TunnelConfigBlob>(bytes);
  if (!blob) return 0;
  (void)blob->description();
  (void)blob->customMirror();
  const auto stored =
      vesk::fuzzing::writtenAndReadBack(*blob, vesk::fuzzing::dateIsWritable(blob->connect.expiresAt));
  if (!stored) return 0;
  vesk::fuzzing::expectSameToTheMillisecond(stored->connect.expiresAt, blob->connect.expiresAt);
  vesk::TunnelConfigBlob expected = *blob;
  expected.connect.expiresAt = stored->connect.expiresAt;
  if (!(*stored == expected)) std::abort();
  return 0;
}
