#pragma once

// Why a signed pairing answer was refused. Every case but clockSkew is
// decided by the answer alone or by the server's own date; clockSkew wraps
// a verdict (only ever `expired`) that rests on this device's clock, which
// may be wrong, so a caller can tell the two apart.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace vesk {

class PairingVerificationError : public std::exception {
 public:
  enum class Kind {
    unsupportedAlgorithm,
    dpopNonceLifetimeOutOfRange,
    clockSkew,
    noPinnedKey,
    pinnedKeyMalformed,
    signatureMalformed,
    signatureInvalid,
    clientNonceMismatch,
    devicePublicKeyMismatch,
    expired,
    malformedExpiry,
    dpopNonceMissing,
    malformedBody,
  };

  // The answer's algorithm word, which is not "ecdsa-p256".
  static PairingVerificationError unsupportedAlgorithm(std::string algorithm);
  // The answer's nonce lifetime, outside 1...3600 seconds.
  static PairingVerificationError dpopNonceLifetimeOutOfRange(std::int64_t lifetime);
  static PairingVerificationError clockSkew(const PairingVerificationError& inner);
  static PairingVerificationError noPinnedKey();
  static PairingVerificationError pinnedKeyMalformed();
  static PairingVerificationError signatureMalformed();
  static PairingVerificationError signatureInvalid();
  static PairingVerificationError clientNonceMismatch();
  static PairingVerificationError devicePublicKeyMismatch();
  static PairingVerificationError expired();
  static PairingVerificationError malformedExpiry();
  static PairingVerificationError dpopNonceMissing();
  static PairingVerificationError malformedBody();

  Kind kind() const { return kind_; }
  // The refused algorithm word of unsupportedAlgorithm; empty otherwise.
  const std::string& algorithm() const { return algorithm_; }
  // The refused lifetime of dpopNonceLifetimeOutOfRange; 0 otherwise.
  std::int64_t lifetime() const { return lifetime_; }
  // The wrapped error of clockSkew; null otherwise.
  const PairingVerificationError* inner() const { return inner_.get(); }

  // True exactly for clockSkew, whatever it wraps.
  bool isClockSkew() const { return kind_ == Kind::clockSkew; }
  // True for expired, and for clockSkew around an error that is itself
  // already expired, through any depth of wrapping.
  bool isAlreadyExpired() const;

  // "expired", "clockSkew(expired)", "unsupportedAlgorithm(\"rsa\")",
  // "dpopNonceLifetimeOutOfRange(0)".
  const char* what() const noexcept override { return description_.c_str(); }

  // The same case with equal payloads; clockSkew compares what it wraps.
  friend bool operator==(const PairingVerificationError& a, const PairingVerificationError& b);

 private:
  explicit PairingVerificationError(Kind kind);

  Kind kind_;
  std::string algorithm_;
  std::int64_t lifetime_ = 0;
  std::shared_ptr<const PairingVerificationError> inner_;
  std::string description_;
};

}  // namespace vesk
