// Hands arbitrary answers (a status, a server nonce or none, a body) to the
// revoke call, as the network would. A 2xx answer gives the status word of a
// body that reads as the revoke answer, and unrecognised with the empty
// word for any other body; any other final status throws
// unexpectedStatus with it; the pipeline's clock-skew refusal may pass
// through; nothing else escapes. The same bytes read as a revoke request
// either fail with the decoder's error or read back to themselves, and the
// request's description never holds its token.
//
// Input: two bytes of status (big-endian, modulo 1000), one byte of nonce
// length (255: no header) and the nonce, then the body.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/session/SessionRevokeCall.hpp"
#include "VeskKit/control_plane/session/SessionRevokeRequest.hpp"
#include "VeskKit/control_plane/session/SessionRevokeResponse.hpp"
#include "fuzz/FixedTransport.hpp"
#include "fuzz/FuzzAnswer.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPTransport.hpp"

namespace {

using vesk::fuzzing::FixedTransport;
using vesk::fuzzing::FuzzAnswer;
using vesk::fuzzing::readWire;

void check(bool holds) {
  if (!holds) std::abort();
}

// Signs with fixed bytes: the answer, not the signature, is under test.
class FixedKey final : public vesk::DeviceKey {
 public:
  vesk::platform::Bytes publicKey() const override { return vesk::platform::Bytes(33, 2); }
  vesk::platform::Bytes sign(vesk::platform::ByteView) const override { return vesk::platform::Bytes(70, 1); }
  bool exists() const override { return true; }
};

void readAsRequest(std::string_view text) {
  const std::optional<vesk::SessionRevokeRequest> request = readWire<vesk::SessionRevokeRequest>(text);
  if (!request) return;
  const std::optional<vesk::SessionRevokeRequest> again =
      vesk::fuzzing::writtenAndReadBack(*request, true);
  check(again == request);
  check(request->description() == "SessionRevokeRequest(refreshToken: <redacted>, reason: " + request->reason + ")");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  readAsRequest(input);
  const std::optional<FuzzAnswer> framed = FuzzAnswer::read(input, FuzzAnswer::Framing::withoutDate);
  if (!framed) return 0;
  const int status = framed->status;
  const std::string& body = framed->body;
  const vesk::platform::HTTPResponse answer = framed->response();

  vesk::ServerClock clock([] { return vesk::Date::fromUnixSeconds(1798761600); },
                          vesk::ServerClock::resolvedBuildDate());
  const vesk::ControlPlaneOrigin origin = vesk::ControlPlaneOrigin::development("https", "api.vesk.test");
  const vesk::ControlPlanePins pins({"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="});
  const vesk::ControlPlaneClient client(origin, pins, std::make_shared<FixedTransport>(answer),
                                        std::make_shared<vesk::DPoPNonceStore>(), clock);
  const FixedKey key;
  const bool passes = status >= 200 && status <= 299;

  try {
    const vesk::SessionRevokeStatus result =
        vesk::revokeSession(client, "refresh", vesk::SessionRevokeReason::user, "bearer", key, "", 1798761600);
    check(passes);
    const auto read = readWire<vesk::SessionRevokeResponse>(body);
    check(result == (read ? read->outcome() : vesk::SessionRevokeStatus::unrecognised("")));
    if (result.kind() != vesk::SessionRevokeStatus::Kind::unrecognised) check(result.word().empty());
  } catch (const vesk::ControlPlaneError& error) {
    check(!passes);
    if (error.kind() == vesk::ControlPlaneError::Kind::unexpectedStatus) {
      check(error.status() == status);
    } else {
      check(error.kind() == vesk::ControlPlaneError::Kind::clockSkew);
    }
  }
  return 0;
}
