#pragma once

// The failures the sign-in screen tells apart, made from the coordinator's
// outcomes and failures, and the texts that show each one.

#include <array>
#include <optional>

#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"
#include "VeskKit/control_plane/sign_in/SignInOutcome.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

enum class [[nodiscard]] AuthFailure {
  invalidEmail,
  codeWrong,
  codeNotFound,
  codeExpired,
  deviceLimit,
  deviceAlreadyRegistered,
  devicePairConflict,
  rateLimited,
  undeliverable,
  undeliverableEmail,
  network,
  server,
  unverified,
  clockSkew,
  generic,
};

// Every case, in declaration order.
inline constexpr std::array<AuthFailure, 15> allAuthFailures = {
    AuthFailure::invalidEmail,       AuthFailure::codeWrong,
    AuthFailure::codeNotFound,       AuthFailure::codeExpired,
    AuthFailure::deviceLimit,        AuthFailure::deviceAlreadyRegistered,
    AuthFailure::devicePairConflict, AuthFailure::rateLimited,
    AuthFailure::undeliverable,      AuthFailure::undeliverableEmail,
    AuthFailure::network,            AuthFailure::server,
    AuthFailure::unverified,         AuthFailure::clockSkew,
    AuthFailure::generic,
};

// The failure block of the sign-in screen.
struct AuthFailurePresentation {
  std::optional<VeskStringKey> titleKey;
  VeskStringKey bodyKey;
  std::optional<VeskStringKey> actionKey;

  friend bool operator==(const AuthFailurePresentation&, const AuthFailurePresentation&) = default;
};

// The failure the screen shows for a failure of a step: a server error
// worded "server_error" (any status) and an unreadable answer as server,
// any other server refusal and a refused origin as generic, a clock
// disagreement as clockSkew, no network path as network, and the device-key,
// session-store and key-proof failures as devicePairConflict.
AuthFailure authFailure(const SignInFailure& failure);
// Nothing for an outcome that is no failure to show (signedIn, busy); an
// outcome that ended the flow (restartRequired, pairingExpired) is
// codeExpired.
std::optional<AuthFailure> authFailure(const SignInOutcome& outcome);
// Nothing for sent.
std::optional<AuthFailure> authFailure(const RequestCodeOutcome& outcome);

// The title, body and action that show the failure.
AuthFailurePresentation presentation(AuthFailure failure);

}  // namespace vesk
