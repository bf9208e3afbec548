#pragma once

// The one step of the sign-in the screen is showing.

#include <optional>
#include <string>

#include "VeskKit/control_plane/sign_in/AuthFailure.hpp"
#include "VeskKit/control_plane/sign_in/DeviceLinkPhase.hpp"

namespace vesk {

class AuthStep {
 public:
  enum class Kind { method, code, codeRejected, verifying, deviceLink, failed };

  // Choosing how to sign in.
  static AuthStep method() { return AuthStep(Kind::method); }
  // Entering the code sent to this address.
  static AuthStep code(std::string email);
  // The last code was refused; entering another.
  static AuthStep codeRejected(std::string email);
  // A code or token is being turned into a session.
  static AuthStep verifying() { return AuthStep(Kind::verifying); }
  // Showing a device-link code.
  static AuthStep deviceLink(DeviceLinkPhase phase);
  // A failure is shown; the address when the flow had one.
  static AuthStep failed(AuthFailure failure, std::optional<std::string> email);

  Kind kind() const { return kind_; }
  // The address of code, codeRejected and failed (absent for the others and
  // for a failure without one).
  const std::optional<std::string>& email() const { return email_; }
  // The phase of deviceLink.
  std::optional<DeviceLinkPhase> phase() const { return phase_; }
  // The failure of failed.
  std::optional<AuthFailure> failure() const { return failure_; }

  // The same case with equal payloads; an absent address equals only an
  // absent one.
  friend bool operator==(const AuthStep&, const AuthStep&) = default;

 private:
  explicit AuthStep(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<std::string> email_;
  std::optional<DeviceLinkPhase> phase_;
  std::optional<AuthFailure> failure_;
};

}  // namespace vesk
