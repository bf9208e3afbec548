// Reads arbitrary bytes as every answer of the sign-in calls and as the
// control plane's error body, as the sign-in client and the signed pipeline
// read what arrives from the network. The decoder's error is the only
// refusal. Answers that share their members read alike: the e-mail verify
// and the social answers, and the start-pairing answer's "expires_at" with
// the e-mail start answer's. The pipeline's skew check is the error body's
// reading and nothing else, and a body that reads as an error body can be
// written and read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/sign_in/EmailStartResponse.hpp"
#include "VeskKit/control_plane/sign_in/EmailVerifyResponse.hpp"
#include "VeskKit/control_plane/sign_in/PairWithTokenResponse.hpp"
#include "VeskKit/control_plane/sign_in/RefreshResponse.hpp"
#include "VeskKit/control_plane/sign_in/SocialSignInResponse.hpp"
#include "VeskKit/control_plane/sign_in/StartPairingResponse.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "platform/net/Bytes.hpp"

namespace {

using vesk::fuzzing::readWire;

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto emailStart = readWire<vesk::EmailStartResponse>(text);
  const auto emailVerify = readWire<vesk::EmailVerifyResponse>(text);
  const auto social = readWire<vesk::SocialSignInResponse>(text);
  const auto startPairing = readWire<vesk::StartPairingResponse>(text);
  const auto pairWithToken = readWire<vesk::PairWithTokenResponse>(text);
  const auto refresh = readWire<vesk::RefreshResponse>(text);

  // Each value equals itself, member by member.
  if (emailStart) check(*emailStart == *emailStart);
  if (pairWithToken) check(*pairWithToken == *pairWithToken);
  if (refresh) check(*refresh == *refresh);

  // Same members, same reading.
  check(emailVerify.has_value() == social.has_value());
  if (emailVerify) {
    check(emailVerify->verificationToken == social->verificationToken);
    check(emailVerify->expiresAt == social->expiresAt);
  }
  if (emailStart && startPairing) check(emailStart->expiresAt == startPairing->expiresAt);

  const auto envelope = readWire<vesk::APIErrorEnvelope>(text);
  const bool skew = vesk::ControlPlaneClient::isSkewRejection(vesk::platform::bytes(text));
  check(skew == (envelope && envelope->error == vesk::APIErrorCode::dpopSkewExceeded));
  if (envelope) {
    const auto again = vesk::fuzzing::writtenAndReadBack(*envelope, true);
    check(again && *again == *envelope);
  }
  return 0;
}
