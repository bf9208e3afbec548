// Reads arbitrary bytes as the control plane's connect answer, then runs
// every derived value and check on what was read: the key readers, the
// validators and the descriptions. A decoding error is the only refusal; an
// answer must read back the same after it is written, as the stored
// configuration keeps it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/tunnel_config/wire/VPNConnectResponse.hpp"
#include "fuzz/WireRoundTrip.hpp"

namespace {

void exercise(const vesk::VPNConnectResponse& answer) {
  if (answer.effectiveProtocol().empty()) std::abort();
  if (auto key = answer.wireGuardServerKey(); key && key->size() != 32) std::abort();
  if (auto key = answer.preSharedKey(); key && key->size() != 32) std::abort();
  (void)answer.description();
  (void)answer.customMirror();
  if (answer.awg) {
    (void)answer.awg->params.validate();
    (void)answer.awg->description();
  }
  if (answer.reality) {
    const auto key = answer.reality->x25519PublicKey();
    if (key && key->size() != 32) std::abort();
    // A block the validator accepts always has a readable key.
    if (!answer.reality->validate() && !key) std::abort();
    if (!vesk::RealityConnectBlock::knownFingerprints().contains(answer.reality->effectiveFingerprint())) std::abort();
    (void)answer.reality->description();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto answer =
      vesk::fuzzing::readWire<vesk::VPNConnectResponse>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!answer) return 0;
  exercise(*answer);
  const auto stored =
      vesk::fuzzing::writtenAndReadBack(*answer, vesk::fuzzing::dateIsWritable(answer->expiresAt));
  if (!stored) return 0;
  vesk::fuzzing::expectSameToTheMillisecond(stored->expiresAt, answer->expiresAt);
  vesk::VPNConnectResponse expected = *answer;
  expected.expiresAt = stored->expiresAt;
  if (!(*stored == expected)) std::abort();
  return 0;
}
