/*
 * Classifies one long-poll answer by its status, consulting the pairing verification only for a
 * 200. The factories attach the payload that paired and unexpected carry.
 */
#include "VeskKit/control_plane/sign_in/DeviceGrantPollOutcome.hpp"

namespace vesk {

DeviceGrantPollOutcome DeviceGrantPollOutcome::paired(VerifiedPairing pairing) {
  DeviceGrantPollOutcome outcome(Case::paired);
  outcome.pairing_ = std::move(pairing);
  return outcome;
}

DeviceGrantPollOutcome DeviceGrantPollOutcome::unexpected(std::int64_t status, std::optional<std::string> code) {
  DeviceGrantPollOutcome outcome(Case::unexpected);
  outcome.status_ = status;
  outcome.code_ = std::move(code);
  return outcome;
}

DeviceGrantPollOutcome DeviceGrantPollOutcome::from(std::int64_t status, const std::optional<std::string>& errorCode,
                                                    const PairingVerification& pairing) {
  switch (status) {
    case 200:
      switch (pairing.kind()) {
        case PairingVerification::Kind::verified: return paired(*pairing.pairing());
        // A 200 without a pairing is unexpected, and errorCode is dropped.
        case PairingVerification::Kind::none: return unexpected(200, std::nullopt);
        case PairingVerification::Kind::failed: return unverified();
      }
      break;
    case 400: return invalidNonce();
    case 403: return denied();
    case 404: return notFound();
    case 408: return timedOut();
    case 410: return expired();
  }
  // Statuses without a case keep their code: 500 with "x" becomes unexpected(500, "x"). A 200
  // whose pairing kind matches nothing also lands here.
  return unexpected(status, errorCode);
}

}  // namespace vesk
