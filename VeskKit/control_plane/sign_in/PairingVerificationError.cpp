/*
 * Builds the refusals of a signed pairing answer, compares them and looks through their wrapping.
 * The private constructor sets the kind and a plain description; the factories whose case carries
 * a payload then store it and replace the description with one that shows it. The text is finished
 * before the error is returned, so what() only hands out a stored string and has nothing to format
 * or to fail at.
 */
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"

#include <fmt/format.h>

#include "platform/core/Text.hpp"

namespace vesk {

namespace {

const char* name(PairingVerificationError::Kind kind) {
  using Kind = PairingVerificationError::Kind;
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a kind is added.
  switch (kind) {
    case Kind::unsupportedAlgorithm: return "unsupportedAlgorithm";
    case Kind::dpopNonceLifetimeOutOfRange: return "dpopNonceLifetimeOutOfRange";
    case Kind::clockSkew: return "clockSkew";
    case Kind::noPinnedKey: return "noPinnedKey";
    case Kind::pinnedKeyMalformed: return "pinnedKeyMalformed";
    case Kind::signatureMalformed: return "signatureMalformed";
    case Kind::signatureInvalid: return "signatureInvalid";
    case Kind::clientNonceMismatch: return "clientNonceMismatch";
    case Kind::devicePublicKeyMismatch: return "devicePublicKeyMismatch";
    case Kind::expired: return "expired";
    case Kind::malformedExpiry: return "malformedExpiry";
    case Kind::dpopNonceMissing: return "dpopNonceMissing";
    case Kind::malformedBody: return "malformedBody";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace

PairingVerificationError::PairingVerificationError(Kind kind) : kind_(kind), description_(name(kind)) {}

PairingVerificationError PairingVerificationError::unsupportedAlgorithm(std::string algorithm) {
  PairingVerificationError error(Kind::unsupportedAlgorithm);
  // The text must be built before the move below, which may leave the parameter empty.
  error.description_ = fmt::format("unsupportedAlgorithm({})", platform::text::quotedDebug(algorithm));
  error.algorithm_ = std::move(algorithm);
  return error;
}

PairingVerificationError PairingVerificationError::dpopNonceLifetimeOutOfRange(std::int64_t lifetime) {
  PairingVerificationError error(Kind::dpopNonceLifetimeOutOfRange);
  error.lifetime_ = lifetime;
  error.description_ = fmt::format("dpopNonceLifetimeOutOfRange({})", lifetime);
  return error;
}

PairingVerificationError PairingVerificationError::clockSkew(const PairingVerificationError& inner) {
  PairingVerificationError error(Kind::clockSkew);
  // The wrapped error is copied to the heap, since a class cannot hold a member of its own type by
  // value. Copies of the outer error share that one const object.
  error.inner_ = std::make_shared<const PairingVerificationError>(inner);
  error.description_ = fmt::format("clockSkew({})", inner.what());
  return error;
}

PairingVerificationError PairingVerificationError::noPinnedKey() { return PairingVerificationError(Kind::noPinnedKey); }
PairingVerificationError PairingVerificationError::pinnedKeyMalformed() {
  return PairingVerificationError(Kind::pinnedKeyMalformed);
}
PairingVerificationError PairingVerificationError::signatureMalformed() {
  return PairingVerificationError(Kind::signatureMalformed);
}
PairingVerificationError PairingVerificationError::signatureInvalid() {
  return PairingVerificationError(Kind::signatureInvalid);
}
PairingVerificationError PairingVerificationError::clientNonceMismatch() {
  return PairingVerificationError(Kind::clientNonceMismatch);
}
PairingVerificationError PairingVerificationError::devicePublicKeyMismatch() {
  return PairingVerificationError(Kind::devicePublicKeyMismatch);
}
PairingVerificationError PairingVerificationError::expired() { return PairingVerificationError(Kind::expired); }
PairingVerificationError PairingVerificationError::malformedExpiry() {
  return PairingVerificationError(Kind::malformedExpiry);
}
PairingVerificationError PairingVerificationError::dpopNonceMissing() {
  return PairingVerificationError(Kind::dpopNonceMissing);
}
PairingVerificationError PairingVerificationError::malformedBody() {
  return PairingVerificationError(Kind::malformedBody);
}

bool PairingVerificationError::isAlreadyExpired() const {
  // Follows the chain inwards until an error that is not clockSkew: clockSkew(clockSkew(expired))
  // takes two steps and gives true, clockSkew(signatureInvalid) takes one and gives false.
  const PairingVerificationError* error = this;
  while (error->kind_ == Kind::clockSkew && error->inner_) error = error->inner_.get();
  return error->kind_ == Kind::expired;
}

bool operator==(const PairingVerificationError& a, const PairingVerificationError& b) {
  // description_ is left out because it is derived from the kind and the payloads compared here.
  if (a.kind_ != b.kind_ || a.algorithm_ != b.algorithm_ || a.lifetime_ != b.lifetime_) return false;
  // With at least one side wrapping nothing, the two are equal only if neither wraps anything.
  // Past this line both pointers can be followed, and the comparison recurses one level down.
  if (!a.inner_ || !b.inner_) return !a.inner_ && !b.inner_;
  return *a.inner_ == *b.inner_;
}

}  // namespace vesk
