#pragma once

// What one answer of the wait-for-pairing long poll means, decided by its
// status alone except for 200, where the verdict on the body decides:
//   200   paired (verified), unverified (failed), unexpected(200, none) (no body)
//   400   invalidNonce      403 denied      404 notFound
//   408   timedOut: the long poll ended without a result; poll again
//   410   expired
//   other unexpected, carrying the status and the answer's error word
// The error word never changes the case of a listed status.

#include <cstdint>
#include <optional>
#include <string>

#include "VeskKit/control_plane/sign_in/PairingVerification.hpp"
#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"

namespace vesk {

class [[nodiscard]] DeviceGrantPollOutcome {
 public:
  enum class Case { paired, unexpected, unverified, timedOut, denied, expired, notFound, invalidNonce };

  // `errorCode` is the "error" member of the answer's error body when that
  // decoded; absent otherwise.
  static DeviceGrantPollOutcome from(std::int64_t status, const std::optional<std::string>& errorCode,
                                     const PairingVerification& pairing);

  static DeviceGrantPollOutcome paired(VerifiedPairing pairing);
  static DeviceGrantPollOutcome unexpected(std::int64_t status, std::optional<std::string> code);
  static DeviceGrantPollOutcome unverified() { return DeviceGrantPollOutcome(Case::unverified); }
  static DeviceGrantPollOutcome timedOut() { return DeviceGrantPollOutcome(Case::timedOut); }
  static DeviceGrantPollOutcome denied() { return DeviceGrantPollOutcome(Case::denied); }
  static DeviceGrantPollOutcome expired() { return DeviceGrantPollOutcome(Case::expired); }
  static DeviceGrantPollOutcome notFound() { return DeviceGrantPollOutcome(Case::notFound); }
  static DeviceGrantPollOutcome invalidNonce() { return DeviceGrantPollOutcome(Case::invalidNonce); }

  Case caseOf() const { return case_; }
  // The pairing of paired; nothing otherwise.
  const std::optional<VerifiedPairing>& pairing() const { return pairing_; }
  // The status of unexpected; 0 otherwise.
  std::int64_t status() const { return status_; }
  // The error word of unexpected, when there was one.
  const std::optional<std::string>& code() const { return code_; }

  // True only for timedOut.
  bool shouldKeepPolling() const { return case_ == Case::timedOut; }
  bool isTerminal() const { return !shouldKeepPolling(); }

  // The same case; paired compares the pairings, unexpected the status and
  // the word (absent equals only absent).
  friend bool operator==(const DeviceGrantPollOutcome&, const DeviceGrantPollOutcome&) = default;

 private:
  explicit DeviceGrantPollOutcome(Case c) : case_(c) {}

  Case case_;
  std::optional<VerifiedPairing> pairing_;
  std::int64_t status_ = 0;
  std::optional<std::string> code_;
};

}  // namespace vesk
