/*
 * Turns what the sign-in flow reports into what its screen shows, in two steps. The authFailure
 * overloads reduce step failures, sign-in outcomes and code-request outcomes to one AuthFailure,
 * or to nothing when there is no failure to show. A failed outcome hands its inner failure to the
 * SignInFailure overload, so both flows word the same cause alike. presentation then maps the
 * AuthFailure to text keys. No state is kept, and AuthPresentation::routeAware may still change
 * the block when the flow has no address.
 */
#include "VeskKit/control_plane/sign_in/AuthFailure.hpp"

namespace vesk {

AuthFailure authFailure(const SignInFailure& failure) {
  using Kind = SignInFailure::Kind;
  switch (failure.kind()) {
    // The comparison is exact, so any differently worded code falls to generic. Both blocks offer
    // a retry; only title and body differ.
    case Kind::server: return failure.code() == "server_error" ? AuthFailure::server : AuthFailure::generic;
    case Kind::clockSkew: return AuthFailure::clockSkew;
    case Kind::unreachable:
    case Kind::offline: return AuthFailure::network;
    case Kind::originRefused: return AuthFailure::generic;
    case Kind::malformedResponse: return AuthFailure::server;
    // These three end in a block that offers contacting support, while every other failure mapped
    // here ends in one that offers a retry.
    case Kind::deviceKeyUnavailable:
    case Kind::sessionNotStored:
    case Kind::devicePublicKeyProofRequired: return AuthFailure::devicePairConflict;
  }
  // Reached only when kind() matches no case. The switch has no default label, so a compiler can
  // warn about an enumerator left out.
  return AuthFailure::generic;
}

std::optional<AuthFailure> authFailure(const SignInOutcome& outcome) {
  using Kind = SignInOutcome::Kind;
  switch (outcome.kind()) {
    case Kind::signedIn: return std::nullopt;
    case Kind::codeRejected: return AuthFailure::codeWrong;
    // Relies on a failed outcome carrying its failure. An offline failure inside it, for example,
    // comes back as network.
    case Kind::failed: return authFailure(*outcome.failure());
    case Kind::restartRequired: return AuthFailure::codeExpired;
    case Kind::deviceLimitReached: return AuthFailure::deviceLimit;
    case Kind::deviceAlreadyRegistered: return AuthFailure::deviceAlreadyRegistered;
    case Kind::rateLimited: return AuthFailure::rateLimited;
    case Kind::busy: return std::nullopt;
    case Kind::pairingExpired: return AuthFailure::codeExpired;
    case Kind::codeNotFound: return AuthFailure::codeNotFound;
    case Kind::unverified: return AuthFailure::unverified;
  }
  // An unmatched kind yields nothing here, whereas the SignInFailure overload falls back to
  // generic.
  return std::nullopt;
}

std::optional<AuthFailure> authFailure(const RequestCodeOutcome& outcome) {
  using Kind = RequestCodeOutcome::Kind;
  switch (outcome.kind()) {
    case Kind::sent: return std::nullopt;
    case Kind::failed: return authFailure(*outcome.failure());
    case Kind::invalidEmail: return AuthFailure::invalidEmail;
    case Kind::rateLimited: return AuthFailure::rateLimited;
    case Kind::undeliverable: return AuthFailure::undeliverable;
    case Kind::undeliverableEmail: return AuthFailure::undeliverableEmail;
  }
  return std::nullopt;
}

AuthFailurePresentation presentation(AuthFailure failure) {
  using K = VeskStringKey;
  switch (failure) {
    // With neither title nor action, this block and the next pass through routeAware unchanged,
    // and resolve picks the screen title.
    case AuthFailure::invalidEmail: return {std::nullopt, K::auth_error_invalid_email, std::nullopt};
    case AuthFailure::codeWrong: return {std::nullopt, K::auth_error_invalid_code, std::nullopt};
    case AuthFailure::codeNotFound:
      return {K::auth_error_code_not_found_title, K::auth_error_code_not_found_body, K::auth_error_action_get_new_code};
    case AuthFailure::codeExpired:
      return {K::auth_error_expired_title, K::auth_error_expired_body, K::auth_error_action_get_new_code};
    case AuthFailure::deviceLimit:
      return {K::auth_error_device_limit_title, K::auth_error_device_limit_body, K::auth_error_action_open_devices};
    case AuthFailure::deviceAlreadyRegistered:
      return {K::auth_error_device_already_registered_title, K::auth_error_device_already_registered_body,
              K::auth_error_action_contact_support};
    case AuthFailure::devicePairConflict:
      return {K::auth_error_device_pair_conflict_title, K::auth_error_device_pair_conflict_body,
              K::auth_error_action_contact_support};
    case AuthFailure::rateLimited:
      return {K::auth_error_rate_limited_title, K::auth_error_rate_limited_body, K::auth_error_action_retry};
    case AuthFailure::undeliverable:
      return {K::auth_error_email_send_failed_title, K::auth_error_email_send_failed_body,
              K::auth_error_action_restart_email};
    case AuthFailure::undeliverableEmail:
      return {K::auth_error_undeliverable_email_title, K::auth_error_undeliverable_email_body,
              K::auth_error_action_restart_email};
    case AuthFailure::network:
      return {K::auth_error_network_title, K::auth_error_network_body, K::auth_error_action_retry};
    case AuthFailure::server:
      return {K::auth_error_server_title, K::auth_error_server_body, K::auth_error_action_retry};
    // Untitled but asking for a new code: without an address routeAware keeps this body and swaps
    // only the action, while the titled codeNotFound and codeExpired blocks are replaced whole.
    case AuthFailure::unverified:
      return {std::nullopt, K::cross_device_link_error_verify, K::auth_error_action_get_new_code};
    case AuthFailure::clockSkew:
      return {K::auth_error_clock_title, K::auth_error_clock_body, K::auth_error_action_retry};
    case AuthFailure::generic:
      return {K::auth_error_generic_title, K::auth_error_generic_body, K::auth_error_action_retry};
  }
  return {K::auth_error_generic_title, K::auth_error_generic_body, K::auth_error_action_retry};
}

}  // namespace vesk
