#pragma once

// The verdict on the body of one wait-for-pairing answer, reached before the
// answer is classified: a verified pairing, no body to verify (a status
// other than 200, or an empty 200 body), or a body that did not read as a
// signed pairing envelope or did not verify.

#include <optional>

#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"

namespace vesk {

class PairingVerification {
 public:
  enum class Kind { verified, none, failed };

  static PairingVerification verified(VerifiedPairing pairing) {
    return PairingVerification(Kind::verified, std::move(pairing));
  }
  static PairingVerification none() { return PairingVerification(Kind::none, std::nullopt); }
  static PairingVerification failed() { return PairingVerification(Kind::failed, std::nullopt); }

  Kind kind() const { return kind_; }
  // The pairing of verified; nothing otherwise.
  const std::optional<VerifiedPairing>& pairing() const { return pairing_; }

  friend bool operator==(const PairingVerification&, const PairingVerification&) = default;

 private:
  PairingVerification(Kind kind, std::optional<VerifiedPairing> pairing)
      : kind_(kind), pairing_(std::move(pairing)) {}

  Kind kind_;
  std::optional<VerifiedPairing> pairing_;
};

}  // namespace vesk
