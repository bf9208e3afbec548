#pragma once

// Why a sign-in step, a session refresh or a signed-in call failed: the one
// failure vocabulary the coordinator, the session refresher and the
// authenticated wrapper all report in. A plain value, copied freely.

#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <string>

namespace vesk {

class [[nodiscard]] SignInFailure {
 public:
  enum class Kind {
    server,
    clockSkew,
    unreachable,
    offline,
    originRefused,
    malformedResponse,
    deviceKeyUnavailable,
    sessionNotStored,
    devicePublicKeyProofRequired,
  };

  // The control plane answered with this status (outside 200 to 299, or a
  // 200 that carried nothing usable) and, when its error body had one, this
  // error word.
  static SignInFailure server(std::int64_t status, std::optional<std::string> code = std::nullopt);
  // This device's clock disagrees with the server's; the learned offset in
  // whole seconds when one is known.
  static SignInFailure clockSkew(std::optional<std::int64_t> offsetSeconds);
  // No usable answer, or an error the caller does not recognise.
  static SignInFailure unreachable() { return SignInFailure(Kind::unreachable); }
  // The device has no network path.
  static SignInFailure offline() { return SignInFailure(Kind::offline); }
  // A URL failed the control-plane origin check.
  static SignInFailure originRefused() { return SignInFailure(Kind::originRefused); }
  // An answer arrived but could not be read.
  static SignInFailure malformedResponse() { return SignInFailure(Kind::malformedResponse); }
  // The device key could not be made, read, rendered or used to sign.
  static SignInFailure deviceKeyUnavailable() { return SignInFailure(Kind::deviceKeyUnavailable); }
  // A session was obtained but the session store refused to save it.
  static SignInFailure sessionNotStored() { return SignInFailure(Kind::sessionNotStored); }
  // The service requires a valid proof that this device holds its key.
  static SignInFailure devicePublicKeyProofRequired() { return SignInFailure(Kind::devicePublicKeyProofRequired); }

  Kind kind() const { return kind_; }
  // The status of server; 0 for every other case.
  std::int64_t status() const { return status_; }
  // The error word of server; absent for every other case.
  const std::optional<std::string>& code() const { return code_; }
  // The offset of clockSkew; absent for every other case.
  std::optional<std::int64_t> offsetSeconds() const { return offsetSeconds_; }

  // "server(status: 400, code: \"x\")", "server(status: 500, code: nil)",
  // "clockSkew(offsetSeconds: 12)", "offline".
  std::string description() const;

  // The same case; for server equal statuses and codes, for clockSkew equal
  // offsets (an absent code or offset equals only an absent one).
  friend bool operator==(const SignInFailure&, const SignInFailure&) = default;

 private:
  explicit SignInFailure(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::int64_t status_ = 0;
  std::optional<std::string> code_;
  std::optional<std::int64_t> offsetSeconds_;
};

std::ostream& operator<<(std::ostream& out, const SignInFailure& failure);

// What an error may implement to say which sign-in failure it stands for.
// No error of the kit implements it; an app's own errors may, next to
// std::exception (or one of its subclasses), and whoever asks finds it with
// a dynamic check (carriedSignInFailure below).
class SignInFailureCarrying {
 public:
  // The failure this error stands for, or absent when it carries none.
  virtual std::optional<SignInFailure> signInFailure() const = 0;

 protected:
  SignInFailureCarrying() = default;
  SignInFailureCarrying(const SignInFailureCarrying&) = default;
  SignInFailureCarrying& operator=(const SignInFailureCarrying&) = default;
  virtual ~SignInFailureCarrying() = default;
};

// The failure an error carries: absent when it does not implement
// SignInFailureCarrying, or implements it and gives none.
std::optional<SignInFailure> carriedSignInFailure(const std::exception& error);
// The same for a caught error of any type (absent for an empty pointer or a
// thrown value that is not an exception).
std::optional<SignInFailure> carriedSignInFailure(const std::exception_ptr& error);

}  // namespace vesk
