#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "VeskKit/control_plane/sign_in/PairingCanonical.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Ed25519.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

namespace {

// ASCII letters only: the key texts are hexadecimal, and any other byte
// stays as it is and so still differs.
std::string lowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// base64url (or standard base64) with or without padding, read strictly
// once the alphabet is mapped and the padding restored.
std::optional<platform::Bytes> signatureBytes(std::string_view text) {
  std::string standard(text);
  std::replace(standard.begin(), standard.end(), '-', '+');
  std::replace(standard.begin(), standard.end(), '_', '/');
  while (standard.size() % 4 != 0) standard += '=';
  return platform::base64::decode(standard);
}

bool fitsCanonicalFraming(const SignedPairingEnvelope& e) {
  for (const std::string* field :
       {&e.clientNonce, &e.devicePublicKey, &e.devicePublicKeyAlg, &e.jwt, &e.refreshToken, &e.expiresAtRaw}) {
    if (field->size() > PairingCanonical::maxFieldSize) return false;
  }
  return true;
}

}  // namespace

VerifiedPairing::VerifiedPairing(SignedPairingEnvelope envelope, std::string_view expectedClientNonce,
                                 std::string_view expectedDevicePublicKeyHex,
                                 std::string_view pinnedEd25519PublicKeyHex, Date now, std::optional<Date> serverDate)
    : envelope_(std::move(envelope)) {
  if (pinnedEd25519PublicKeyHex.empty()) throw PairingVerificationError::noPinnedKey();
  const std::optional<platform::Bytes> pinnedRaw = platform::bytesFromHex(pinnedEd25519PublicKeyHex);
  if (!pinnedRaw || pinnedRaw->size() != 32) throw PairingVerificationError::pinnedKeyMalformed();
  const std::optional<platform::Ed25519PublicKey> pinnedKey = platform::Ed25519PublicKey::fromRaw(*pinnedRaw);
  if (!pinnedKey) throw PairingVerificationError::pinnedKeyMalformed();

  if (!platform::constantTimeEquals(envelope_.clientNonce, expectedClientNonce)) {
    throw PairingVerificationError::clientNonceMismatch();
  }
  if (!platform::constantTimeEquals(lowercased(envelope_.devicePublicKey), lowercased(expectedDevicePublicKeyHex))) {
    throw PairingVerificationError::devicePublicKeyMismatch();
  }
  if (envelope_.devicePublicKeyAlg != "ecdsa-p256") {
    throw PairingVerificationError::unsupportedAlgorithm(envelope_.devicePublicKeyAlg);
  }

  const std::optional<platform::Bytes> signature = signatureBytes(envelope_.signature);
  if (!signature) throw PairingVerificationError::signatureMalformed();
  // A field too long to frame cannot have been signed.
  if (!fitsCanonicalFraming(envelope_) ||
      !pinnedKey->isValidSignature(*signature, envelope_.canonicalBytes())) {
    throw PairingVerificationError::signatureInvalid();
  }

  const std::optional<Date> expiry = VeskJSON::rfc3339(envelope_.expiresAtRaw);
  if (!expiry) throw PairingVerificationError::malformedExpiry();
  if (serverDate) {
    if (!(*expiry > *serverDate)) throw PairingVerificationError::expired();
  } else if (!(*expiry > now)) {
    throw PairingVerificationError::clockSkew(PairingVerificationError::expired());
  }
  expiresAt_ = *expiry;

  if (envelope_.dpopNonce.empty()) throw PairingVerificationError::dpopNonceMissing();
  if (!dpopNonceLifetimeRange.contains(envelope_.dpopNonceExpiresIn)) {
    throw PairingVerificationError::dpopNonceLifetimeOutOfRange(envelope_.dpopNonceExpiresIn);
  }
}

}  // namespace vesk
