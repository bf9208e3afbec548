// Reads arbitrary bytes as the answers of the tunnel calls that are read:
// the WireGuard key registration's answer, and the error body whose word
// maps a refused connect. A decoding error is the only refusal, and a read
// registration must read back the same after it is written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/tunnel_config/wire/KeyRegistration.hpp"
#include "fuzz/WireRoundTrip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto registration = vesk::fuzzing::readWire<vesk::WGKeyRegistration>(bytes)) {
    const auto again = vesk::fuzzing::writtenAndReadBack(*registration, true);
    if (!again || !(*again == *registration)) std::abort();
  }
  if (const auto envelope = vesk::fuzzing::readWire<vesk::APIErrorEnvelope>(bytes)) {
    (void)vesk::APIErrorCode::isNodeUnavailable(503, envelope->error);
  }
  return 0;
}
