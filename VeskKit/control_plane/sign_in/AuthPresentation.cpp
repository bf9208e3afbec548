/*
 * Derives the whole sign-in screen from one AuthStep and the providers flag. resolve starts from
 * the defaults and lets each kind of step set only what differs, so an untouched control stays
 * hidden and an untouched notice keeps the status tone. A failed step goes through presentation
 * and then routeAware before its title is chosen.
 */
#include "VeskKit/control_plane/sign_in/AuthPresentation.hpp"

namespace vesk {

AuthFailurePresentation AuthPresentation::routeAware(const AuthFailurePresentation& presentation, bool hasAddress) {
  if (presentation.actionKey != VeskStringKey::auth_error_action_get_new_code || hasAddress) return presentation;
  // An unverified failure without an address takes this path: same body, action changed from a new
  // code to a retry.
  if (!presentation.titleKey) return {std::nullopt, presentation.bodyKey, VeskStringKey::auth_error_action_retry};
  return {VeskStringKey::auth_error_signin_failed_title, VeskStringKey::auth_error_generic_body,
          VeskStringKey::auth_error_action_retry};
}

AuthPresentation AuthPresentation::resolve(const AuthStep& step, bool providersAvailable) {
  using K = VeskStringKey;
  // The braces matter: titleKey has no default initializer, so they give it a determinate value
  // until a case sets it.
  AuthPresentation p{};
  p.providersAreAvailable = providersAvailable;
  switch (step.kind()) {
    case AuthStep::Kind::method:
      p.titleKey = K::dt_onboarding_auth_title;
      if (!providersAvailable) p.noticeKey = K::dt_onboarding_auth_oauth_pending;
      break;
    case AuthStep::Kind::code:
      p.titleKey = K::dt_onboarding_auth_code_title;
      p.subtitleKey = K::dt_onboarding_auth_code_sub;
      p.showsCodeField = true;
      p.showsChangeEmail = true;
      break;
    case AuthStep::Kind::codeRejected:
      p.titleKey = K::dt_onboarding_auth_code_title;
      p.subtitleKey = K::dt_onboarding_auth_code_sub;
      p.noticeKey = K::dt_onboarding_auth_code_error;
      p.noticeTone = AuthNoticeTone::error;
      p.showsCodeField = true;
      p.showsResend = true;
      break;
    case AuthStep::Kind::verifying:
      p.titleKey = K::dt_onboarding_auth_code_title;
      p.noticeKey = K::dt_onboarding_auth_signing_in;
      p.isBusy = true;
      break;
    case AuthStep::Kind::deviceLink:
      p.titleKey = K::dt_onboarding_auth_qr_title;
      p.subtitleKey = K::dt_onboarding_auth_qr_sub;
      // The phase is present because the deviceLink factory is the only way to make this kind and
      // always sets it.
      switch (*step.phase()) {
        case DeviceLinkPhase::waiting:
          p.noticeKey = K::dt_onboarding_auth_qr_waiting;
          p.isBusy = true;
          break;
        case DeviceLinkPhase::found:
          p.noticeKey = K::dt_onboarding_auth_qr_found;
          p.noticeTone = AuthNoticeTone::success;
          p.isBusy = true;
          break;
        case DeviceLinkPhase::failed:
          p.noticeKey = K::dt_onboarding_auth_qr_failed;
          break;
      }
      break;
    case AuthStep::Kind::failed: {
      const bool hasAddress = step.email().has_value();
      const AuthFailurePresentation block = routeAware(presentation(*step.failure()), hasAddress);
      // The title comes from the adjusted block. codeExpired without an address shows the generic
      // sign-in failure title; codeWrong, which has none, shows the code title with an address and
      // the sign-in title without.
      p.titleKey = block.titleKey ? *block.titleKey
                   : hasAddress   ? K::dt_onboarding_auth_code_title
                                  : K::dt_onboarding_auth_title;
      p.showsChangeEmail = hasAddress;
      p.failure = block;
      break;
    }
  }
  return p;
}

}  // namespace vesk
