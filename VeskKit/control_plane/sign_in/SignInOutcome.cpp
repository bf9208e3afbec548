/*
 * Builds the sign-in outcomes that carry a payload and renders outcomes of every kind as text.
 * Each factory sets the kind through a private constructor and then fills the matching member,
 * leaving the others at their defaults. The descriptions switch on the kind and read only that
 * kind's payload; the stream operators print the same text. The shared helpers keep dates and
 * failures worded alike across the four types.
 */
#include "VeskKit/control_plane/sign_in/SignInOutcome.hpp"

#include <utility>

#include <fmt/format.h>

namespace vesk {

namespace {

// The number is the date's offset from the reference date, as Date itself gives it, not a calendar
// form.
std::string dateText(const std::optional<Date>& date) {
  return date ? fmt::format("Date({})", date->timeIntervalSinceReferenceDate()) : std::string("nil");
}

// Nests the failure's own text: a server failure with status 500 and no word gives
// "failed(server(status: 500, code: nil))".
std::string failedText(const std::optional<SignInFailure>& failure) {
  return "failed(" + (failure ? failure->description() : std::string("nil")) + ")";
}

}  // namespace

// Takes the session by value and moves it in, so a caller that is done with its copy can avoid
// another one.
SignInOutcome SignInOutcome::signedIn(SessionSecrets session) {
  SignInOutcome outcome(Kind::signedIn);
  outcome.session_ = std::move(session);
  return outcome;
}

SignInOutcome SignInOutcome::codeRejected(std::int64_t attemptsRemaining) {
  SignInOutcome outcome(Kind::codeRejected);
  outcome.attemptsRemaining_ = attemptsRemaining;
  return outcome;
}

SignInOutcome SignInOutcome::failed(SignInFailure failure) {
  SignInOutcome outcome(Kind::failed);
  outcome.failure_ = std::move(failure);
  return outcome;
}

std::string SignInOutcome::description() const {
  switch (kind_) {
    case Kind::signedIn:
      // The signedIn factory fills session_, so nil is only a guard against reading an empty
      // optional.
      return "signedIn(" + (session_ ? session_->description() : std::string("nil")) + ")";
    case Kind::codeRejected:
      // With two tries left this reads "codeRejected(attemptsRemaining: 2)".
      return fmt::format("codeRejected(attemptsRemaining: {})", attemptsRemaining_);
    case Kind::failed:
      return failedText(failure_);
    case Kind::restartRequired:
      return "restartRequired";
    case Kind::deviceLimitReached:
      return "deviceLimitReached";
    case Kind::deviceAlreadyRegistered:
      return "deviceAlreadyRegistered";
    case Kind::rateLimited:
      return "rateLimited";
    case Kind::busy:
      return "busy";
    case Kind::pairingExpired:
      return "pairingExpired";
    case Kind::codeNotFound:
      return "codeNotFound";
    case Kind::unverified:
      return "unverified";
  }
  // The switch has no default, so a compiler that checks enum switches can point out a Kind added
  // without its text. This return serves only a value outside the enumeration.
  return "busy";
}

RequestCodeOutcome RequestCodeOutcome::sent(Date expiresAt) {
  RequestCodeOutcome outcome(Kind::sent);
  outcome.expiresAt_ = expiresAt;
  return outcome;
}

RequestCodeOutcome RequestCodeOutcome::failed(SignInFailure failure) {
  RequestCodeOutcome outcome(Kind::failed);
  outcome.failure_ = std::move(failure);
  return outcome;
}

std::string RequestCodeOutcome::description() const {
  switch (kind_) {
    case Kind::sent:
      return "sent(expiresAt: " + dateText(expiresAt_) + ")";
    case Kind::failed:
      return failedText(failure_);
    case Kind::invalidEmail:
      return "invalidEmail";
    case Kind::rateLimited:
      return "rateLimited";
    case Kind::undeliverable:
      return "undeliverable";
    case Kind::undeliverableEmail:
      return "undeliverableEmail";
  }
  return "rateLimited";
}

// Sets code and expiry together, so a started link has both; on the other kinds the code is empty
// and the expiry absent.
DeviceLinkOutcome DeviceLinkOutcome::started(std::string code, Date expiresAt) {
  DeviceLinkOutcome outcome(Kind::started);
  outcome.code_ = std::move(code);
  outcome.expiresAt_ = expiresAt;
  return outcome;
}

DeviceLinkOutcome DeviceLinkOutcome::failed(SignInFailure failure) {
  DeviceLinkOutcome outcome(Kind::failed);
  outcome.failure_ = std::move(failure);
  return outcome;
}

std::string DeviceLinkOutcome::description() const {
  switch (kind_) {
    case Kind::started:
      // The pairing code is printed in full, in quotes, since it is the text this device shows to
      // the user.
      return fmt::format("started(code: \"{}\", expiresAt: {})", code_, dateText(expiresAt_));
    case Kind::failed:
      return failedText(failure_);
    case Kind::busy:
      return "busy";
    case Kind::rateLimited:
      return "rateLimited";
  }
  return "busy";
}

// Keeps the whole response, not only what is displayed: the coordinator takes the pairing nonce
// from it to make the grant pending.
DeviceGrantOutcome DeviceGrantOutcome::started(DeviceStartResponse grant) {
  DeviceGrantOutcome outcome(Kind::started);
  outcome.grant_ = std::move(grant);
  return outcome;
}

DeviceGrantOutcome DeviceGrantOutcome::failed(SignInFailure failure) {
  DeviceGrantOutcome outcome(Kind::failed);
  outcome.failure_ = std::move(failure);
  return outcome;
}

// Prints selected fields of the grant rather than the whole response, so a member added to the
// response does not appear here until someone adds it on purpose.
std::string DeviceGrantOutcome::description() const {
  switch (kind_) {
    case Kind::started:
      // The user code is what the screen shows; the pairing nonce keys the
      // long poll and stays out of descriptions.
      return grant_ ? fmt::format("started(userCode: \"{}\", expiresIn: {}, rotateIn: {}, interval: {})",
                                  grant_->userCode, grant_->expiresIn, grant_->rotateIn, grant_->interval)
                    : std::string("started(nil)");
    case Kind::failed:
      return failedText(failure_);
    case Kind::busy:
      return "busy";
    case Kind::rateLimited:
      return "rateLimited";
    case Kind::expired:
      return "expired";
  }
  return "busy";
}

// Streaming goes through description(), so whatever that leaves out stays out of logs and test
// output as well.
std::ostream& operator<<(std::ostream& out, const SignInOutcome& outcome) { return out << outcome.description(); }
std::ostream& operator<<(std::ostream& out, const RequestCodeOutcome& outcome) {
  return out << outcome.description();
}
std::ostream& operator<<(std::ostream& out, const DeviceLinkOutcome& outcome) { return out << outcome.description(); }
std::ostream& operator<<(std::ostream& out, const DeviceGrantOutcome& outcome) {
  return out << outcome.description();
}

}  // namespace vesk
