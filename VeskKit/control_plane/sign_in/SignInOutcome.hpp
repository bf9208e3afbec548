#pragma once

// What each sign-in step ends in. Every step of the coordinator gives one of
// these values, and every failure is a SignInFailure; a step throws only
// what passes through (platform::passesThrough): a CancellationError when
// its task is cancelled, and programming errors. Plain values: copied
// freely, compared case by case with their payloads member by member. None
// prints a token: a signed-in outcome describes its session through the
// session's own redacted description.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "VeskKit/control_plane/session_store/SessionSecrets.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStartResponse.hpp"
#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

// The result of every step that can end in a session (an e-mail code, a
// social sign-in, Telegram, waiting for a device link).
class [[nodiscard]] SignInOutcome {
 public:
  enum class Kind {
    signedIn,
    codeRejected,
    failed,
    restartRequired,
    deviceLimitReached,
    deviceAlreadyRegistered,
    rateLimited,
    busy,
    pairingExpired,
    codeNotFound,
    unverified,
  };

  // The device is paired and this session has been stored.
  static SignInOutcome signedIn(SessionSecrets session);
  // The e-mail code was refused; the user may try this many more times (at
  // least 1).
  static SignInOutcome codeRejected(std::int64_t attemptsRemaining);
  static SignInOutcome failed(SignInFailure failure);
  // The flow must start again from its first step.
  static SignInOutcome restartRequired() { return SignInOutcome(Kind::restartRequired); }
  static SignInOutcome deviceLimitReached() { return SignInOutcome(Kind::deviceLimitReached); }
  static SignInOutcome deviceAlreadyRegistered() { return SignInOutcome(Kind::deviceAlreadyRegistered); }
  static SignInOutcome rateLimited() { return SignInOutcome(Kind::rateLimited); }
  // Another step of the same kind is in flight, or the device link this step
  // belonged to was cancelled or replaced.
  static SignInOutcome busy() { return SignInOutcome(Kind::busy); }
  // The pairing ended without approval.
  static SignInOutcome pairingExpired() { return SignInOutcome(Kind::pairingExpired); }
  // The service knows no pairing for the code or token given.
  static SignInOutcome codeNotFound() { return SignInOutcome(Kind::codeNotFound); }
  // The pairing answer arrived but did not verify.
  static SignInOutcome unverified() { return SignInOutcome(Kind::unverified); }

  Kind kind() const { return kind_; }
  // The session of signedIn.
  const std::optional<SessionSecrets>& session() const { return session_; }
  // The attempts left of codeRejected; 0 for every other case.
  std::int64_t attemptsRemaining() const { return attemptsRemaining_; }
  // The failure of failed.
  const std::optional<SignInFailure>& failure() const { return failure_; }

  std::string description() const;

  friend bool operator==(const SignInOutcome&, const SignInOutcome&) = default;

 private:
  explicit SignInOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<SessionSecrets> session_;
  std::int64_t attemptsRemaining_ = 0;
  std::optional<SignInFailure> failure_;
};

// The result of asking for an e-mail code.
class [[nodiscard]] RequestCodeOutcome {
 public:
  enum class Kind { sent, failed, invalidEmail, rateLimited, undeliverable, undeliverableEmail };

  // The code was sent; it is valid until expiresAt.
  static RequestCodeOutcome sent(Date expiresAt);
  static RequestCodeOutcome failed(SignInFailure failure);
  // The service refused the address as malformed.
  static RequestCodeOutcome invalidEmail() { return RequestCodeOutcome(Kind::invalidEmail); }
  static RequestCodeOutcome rateLimited() { return RequestCodeOutcome(Kind::rateLimited); }
  // The service could not send mail just now.
  static RequestCodeOutcome undeliverable() { return RequestCodeOutcome(Kind::undeliverable); }
  // The service cannot deliver to this address.
  static RequestCodeOutcome undeliverableEmail() { return RequestCodeOutcome(Kind::undeliverableEmail); }

  Kind kind() const { return kind_; }
  // The expiry of sent.
  const std::optional<Date>& expiresAt() const { return expiresAt_; }
  const std::optional<SignInFailure>& failure() const { return failure_; }

  std::string description() const;

  friend bool operator==(const RequestCodeOutcome&, const RequestCodeOutcome&) = default;

 private:
  explicit RequestCodeOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<Date> expiresAt_;
  std::optional<SignInFailure> failure_;
};

// The result of starting a device link: a code shown on this device and
// approved on another.
class [[nodiscard]] DeviceLinkOutcome {
 public:
  enum class Kind { started, failed, busy, rateLimited };

  // The pairing code to show and its expiry.
  static DeviceLinkOutcome started(std::string code, Date expiresAt);
  static DeviceLinkOutcome failed(SignInFailure failure);
  // A device link or grant is already in progress, or this start was
  // superseded.
  static DeviceLinkOutcome busy() { return DeviceLinkOutcome(Kind::busy); }
  static DeviceLinkOutcome rateLimited() { return DeviceLinkOutcome(Kind::rateLimited); }

  Kind kind() const { return kind_; }
  // The code of started; empty for every other case.
  const std::string& code() const { return code_; }
  const std::optional<Date>& expiresAt() const { return expiresAt_; }
  const std::optional<SignInFailure>& failure() const { return failure_; }

  std::string description() const;

  friend bool operator==(const DeviceLinkOutcome&, const DeviceLinkOutcome&) = default;

 private:
  explicit DeviceLinkOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string code_;
  std::optional<Date> expiresAt_;
  std::optional<SignInFailure> failure_;
};

// The result of starting or rotating a device grant: a user code shown on a
// television-class device.
class [[nodiscard]] DeviceGrantOutcome {
 public:
  enum class Kind { started, failed, busy, rateLimited, expired };

  static DeviceGrantOutcome started(DeviceStartResponse grant);
  static DeviceGrantOutcome failed(SignInFailure failure);
  static DeviceGrantOutcome busy() { return DeviceGrantOutcome(Kind::busy); }
  static DeviceGrantOutcome rateLimited() { return DeviceGrantOutcome(Kind::rateLimited); }
  // The grant can no longer be started or rotated.
  static DeviceGrantOutcome expired() { return DeviceGrantOutcome(Kind::expired); }

  Kind kind() const { return kind_; }
  // The grant of started.
  const std::optional<DeviceStartResponse>& grant() const { return grant_; }
  const std::optional<SignInFailure>& failure() const { return failure_; }

  std::string description() const;

  friend bool operator==(const DeviceGrantOutcome&, const DeviceGrantOutcome&) = default;

 private:
  explicit DeviceGrantOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<DeviceStartResponse> grant_;
  std::optional<SignInFailure> failure_;
};

// Each writes its description, so no stream (a test's failure message
// included) shows a token.
std::ostream& operator<<(std::ostream& out, const SignInOutcome& outcome);
std::ostream& operator<<(std::ostream& out, const RequestCodeOutcome& outcome);
std::ostream& operator<<(std::ostream& out, const DeviceLinkOutcome& outcome);
std::ostream& operator<<(std::ostream& out, const DeviceGrantOutcome& outcome);

}  // namespace vesk
