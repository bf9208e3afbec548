#pragma once

// What a signed-in call run through the authenticated wrapper ends in: the
// operation's result, no result now (with the failure that says why), or no
// usable session (the user must sign in again). A plain value over the
// operation's result type.

#include <optional>
#include <string>
#include <utility>

#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"

namespace vesk {

template <class T>
class [[nodiscard]] AuthenticatedOutcome {
 public:
  enum class Kind { success, unavailable, signedOut };

  static AuthenticatedOutcome success(T value) {
    AuthenticatedOutcome outcome(Kind::success);
    outcome.value_.emplace(std::move(value));
    return outcome;
  }
  static AuthenticatedOutcome unavailable(SignInFailure failure) {
    AuthenticatedOutcome outcome(Kind::unavailable);
    outcome.failure_.emplace(std::move(failure));
    return outcome;
  }
  static AuthenticatedOutcome signedOut() { return AuthenticatedOutcome(Kind::signedOut); }

  Kind kind() const { return kind_; }
  // The result of success; nothing otherwise.
  const std::optional<T>& value() const { return value_; }
  // The failure of unavailable; nothing otherwise.
  const std::optional<SignInFailure>& failure() const { return failure_; }

  // "success", "unavailable(offline)", "signedOut": the result itself is
  // never printed, since it may hold a secret.
  std::string description() const {
    switch (kind_) {
      case Kind::success:
        return "success";
      case Kind::unavailable:
        return "unavailable(" + failure_->description() + ")";
      case Kind::signedOut:
        break;
    }
    return "signedOut";
  }

  friend bool operator==(const AuthenticatedOutcome&, const AuthenticatedOutcome&) = default;

 private:
  explicit AuthenticatedOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<T> value_;
  std::optional<SignInFailure> failure_;
};

}  // namespace vesk
