#pragma once

// A signed pairing answer that passed every check: it answers this device's
// own request, is bound to this device's key, carries the pinned key's
// signature over its tokens and expiry, has not expired, and brings a usable
// server nonce. Only a verified pairing may become a stored session.

#include <cstdint>
#include <optional>
#include <string_view>

#include "VeskKit/control_plane/sign_in/SignedPairingEnvelope.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

class VerifiedPairing {
 public:
  // A closed range of whole seconds.
  struct LifetimeRange {
    std::int64_t lowerBound;
    std::int64_t upperBound;
    constexpr bool contains(std::int64_t value) const { return value >= lowerBound && value <= upperBound; }
  };

  // The accepted lifetimes of the answer's server nonce: 1...3600 seconds.
  static constexpr LifetimeRange dpopNonceLifetimeRange{1, 3600};

  // Verifies `envelope` and keeps it with its parsed expiry. Checks, in this
  // order; the first that fails throws PairingVerificationError:
  //  1. the pinned key is not empty (noPinnedKey);
  //  2. it is 64 hexadecimal digits of either case naming an Ed25519 key
  //     (pinnedKeyMalformed);
  //  3. the envelope's client nonce is exactly the expected one
  //     (clientNonceMismatch); a device grant expects "";
  //  4. its device key equals the expected hex, ignoring letter case
  //     (devicePublicKeyMismatch);
  //  5. its algorithm is exactly "ecdsa-p256" (unsupportedAlgorithm);
  //  6. its signature is base64url or standard base64, padded or not
  //     (signatureMalformed);
  //  7. the signature is the pinned key's over the envelope's canonical
  //     bytes (signatureInvalid);
  //  8. its expiry is an RFC 3339 date-time, with or without a fraction
  //     (malformedExpiry);
  //  9. the expiry is strictly later than `serverDate` when one is given
  //     (expired), else strictly later than `now` (clockSkew(expired));
  // 10. its server nonce is not empty (dpopNonceMissing);
  // 11. the nonce's lifetime lies in dpopNonceLifetimeRange
  //     (dpopNonceLifetimeOutOfRange).
  // Texts are compared in time that does not depend on where they differ.
  VerifiedPairing(SignedPairingEnvelope envelope, std::string_view expectedClientNonce,
                  std::string_view expectedDevicePublicKeyHex, std::string_view pinnedEd25519PublicKeyHex, Date now,
                  std::optional<Date> serverDate);

  const SignedPairingEnvelope& envelope() const { return envelope_; }
  // The instant of envelope().expiresAtRaw.
  Date expiresAt() const { return expiresAt_; }

  friend bool operator==(const VerifiedPairing&, const VerifiedPairing&) = default;

 private:
  SignedPairingEnvelope envelope_;
  Date expiresAt_;
};

}  // namespace vesk
