#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "VeskKit/control_plane/sign_in/PairingCanonical.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Ed25519.hpp"

namespace vesk {

namespace {

std::optional<platform::Bytes> dataFromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  platform::Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]);
    const int low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return out;
}

// Equality without an early exit: the running time depends only on the
// longer length, never on where the texts first differ.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  const std::size_t length = std::max(a.size(), b.size());
  std::uint8_t difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < length; ++i) {
    const auto x = i < a.size() ? static_cast<std::uint8_t>(a[i]) : std::uint8_t{0};
    const auto y = i < b.size() ? static_cast<std::uint8_t>(b[i]) : std::uint8_t{0};
    difference |= static_cast<std::uint8_t>(x ^ y);
  }
  return difference == 0;
}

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
  const std::optional<platform::Bytes> pinnedRaw = dataFromHex(pinnedEd25519PublicKeyHex);
  if (!pinnedRaw || pinnedRaw->size() != 32) throw PairingVerificationError::pinnedKeyMalformed();
  const std::optional<platform::Ed25519PublicKey> pinnedKey = platform::Ed25519PublicKey::fromRaw(*pinnedRaw);
  if (!pinnedKey) throw PairingVerificationError::pinnedKeyMalformed();

  if (!constantTimeEquals(envelope_.clientNonce, expectedClientNonce)) {
    throw PairingVerificationError::clientNonceMismatch();
  }
  if (!constantTimeEquals(lowercased(envelope_.devicePublicKey), lowercased(expectedDevicePublicKeyHex))) {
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
