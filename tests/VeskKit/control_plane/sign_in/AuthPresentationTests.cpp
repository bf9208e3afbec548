#include "VeskKit/control_plane/sign_in/AuthPresentation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vesk {

// Readable failure messages: keys by their text, failures by their case.
static void PrintTo(AuthFailure failure, std::ostream* out) {
  static constexpr const char* names[] = {
      "invalidEmail", "codeWrong",    "codeNotFound", "codeExpired",         "deviceLimit",
      "deviceAlreadyRegistered",      "devicePairConflict", "rateLimited", "undeliverable",
      "undeliverableEmail",           "network",      "server",       "unverified", "clockSkew", "generic"};
  *out << names[static_cast<int>(failure)];
}
static void PrintTo(const AuthFailurePresentation& p, std::ostream* out) {
  *out << "{title: " << (p.titleKey ? rawValue(*p.titleKey) : "-") << ", body: " << rawValue(p.bodyKey)
       << ", action: " << (p.actionKey ? rawValue(*p.actionKey) : "-") << "}";
}
static void PrintTo(const AuthPresentation& p, std::ostream* out) {
  *out << "{title: " << rawValue(p.titleKey) << ", subtitle: " << (p.subtitleKey ? rawValue(*p.subtitleKey) : "-")
       << ", notice: " << (p.noticeKey ? rawValue(*p.noticeKey) : "-") << " tone " << static_cast<int>(p.noticeTone)
       << ", code field " << p.showsCodeField << ", resend " << p.showsResend << ", change e-mail "
       << p.showsChangeEmail << ", busy " << p.isBusy << ", providers " << p.providersAreAvailable << ", failure: ";
  if (p.failure) {
    PrintTo(*p.failure, out);
  } else {
    *out << "-";
  }
  *out << "}";
}

namespace {

using K = VeskStringKey;
using F = AuthFailure;

TEST(AuthFailureTests, FromSignInFailure) {
  const struct {
    SignInFailure failure;
    AuthFailure expected;
  } cases[] = {
      {SignInFailure::server(500, "server_error"), F::server},
      {SignInFailure::server(400, "server_error"), F::server},
      {SignInFailure::server(500), F::generic},
      {SignInFailure::server(503, "Server_Error"), F::generic},
      {SignInFailure::server(409, "device_pair_conflict"), F::generic},
      {SignInFailure::clockSkew(std::nullopt), F::clockSkew},
      {SignInFailure::clockSkew(-90), F::clockSkew},
      {SignInFailure::unreachable(), F::network},
      {SignInFailure::offline(), F::network},
      {SignInFailure::originRefused(), F::generic},
      {SignInFailure::malformedResponse(), F::server},
      {SignInFailure::deviceKeyUnavailable(), F::devicePairConflict},
      {SignInFailure::sessionNotStored(), F::devicePairConflict},
      {SignInFailure::devicePublicKeyProofRequired(), F::devicePairConflict},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(authFailure(c.failure), c.expected) << c.failure;
  }
}

TEST(AuthFailureTests, FromSignInOutcome) {
  const Date t0 = Date::fromUnixSeconds(1'900'000'000);
  const SessionSecrets session{"jwt", "refresh", t0, t0.addingTimeInterval(86400), "user", "device"};
  const struct {
    SignInOutcome outcome;
    std::optional<AuthFailure> expected;
  } cases[] = {
      {SignInOutcome::signedIn(session), std::nullopt},
      {SignInOutcome::codeRejected(2), F::codeWrong},
      {SignInOutcome::failed(SignInFailure::offline()), F::network},
      {SignInOutcome::failed(SignInFailure::malformedResponse()), F::server},
      {SignInOutcome::failed(SignInFailure::originRefused()), F::generic},
      {SignInOutcome::failed(SignInFailure::sessionNotStored()), F::devicePairConflict},
      {SignInOutcome::restartRequired(), F::codeExpired},
      {SignInOutcome::deviceLimitReached(), F::deviceLimit},
      {SignInOutcome::deviceAlreadyRegistered(), F::deviceAlreadyRegistered},
      {SignInOutcome::rateLimited(), F::rateLimited},
      {SignInOutcome::busy(), std::nullopt},
      {SignInOutcome::pairingExpired(), F::codeExpired},
      {SignInOutcome::codeNotFound(), F::codeNotFound},
      {SignInOutcome::unverified(), F::unverified},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(authFailure(c.outcome), c.expected) << c.outcome;
  }
}

TEST(AuthFailureTests, FromRequestCodeOutcome) {
  const struct {
    RequestCodeOutcome outcome;
    std::optional<AuthFailure> expected;
  } cases[] = {
      {RequestCodeOutcome::sent(Date::fromUnixSeconds(1'900'000'000)), std::nullopt},
      {RequestCodeOutcome::failed(SignInFailure::server(500, "server_error")), F::server},
      {RequestCodeOutcome::failed(SignInFailure::clockSkew(3)), F::clockSkew},
      {RequestCodeOutcome::invalidEmail(), F::invalidEmail},
      {RequestCodeOutcome::rateLimited(), F::rateLimited},
      {RequestCodeOutcome::undeliverable(), F::undeliverable},
      {RequestCodeOutcome::undeliverableEmail(), F::undeliverableEmail},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(authFailure(c.outcome), c.expected) << c.outcome;
  }
}

TEST(AuthFailureTests, PresentationOfEveryFailure) {
  const std::optional<K> none;
  const struct {
    AuthFailure failure;
    AuthFailurePresentation expected;
  } cases[] = {
      {F::invalidEmail, {none, K::auth_error_invalid_email, none}},
      {F::codeWrong, {none, K::auth_error_invalid_code, none}},
      {F::codeNotFound,
       {K::auth_error_code_not_found_title, K::auth_error_code_not_found_body, K::auth_error_action_get_new_code}},
      {F::codeExpired, {K::auth_error_expired_title, K::auth_error_expired_body, K::auth_error_action_get_new_code}},
      {F::deviceLimit,
       {K::auth_error_device_limit_title, K::auth_error_device_limit_body, K::auth_error_action_open_devices}},
      {F::deviceAlreadyRegistered,
       {K::auth_error_device_already_registered_title, K::auth_error_device_already_registered_body,
        K::auth_error_action_contact_support}},
      {F::devicePairConflict,
       {K::auth_error_device_pair_conflict_title, K::auth_error_device_pair_conflict_body,
        K::auth_error_action_contact_support}},
      {F::rateLimited, {K::auth_error_rate_limited_title, K::auth_error_rate_limited_body, K::auth_error_action_retry}},
      {F::undeliverable,
       {K::auth_error_email_send_failed_title, K::auth_error_email_send_failed_body,
        K::auth_error_action_restart_email}},
      {F::undeliverableEmail,
       {K::auth_error_undeliverable_email_title, K::auth_error_undeliverable_email_body,
        K::auth_error_action_restart_email}},
      {F::network, {K::auth_error_network_title, K::auth_error_network_body, K::auth_error_action_retry}},
      {F::server, {K::auth_error_server_title, K::auth_error_server_body, K::auth_error_action_retry}},
      {F::unverified, {none, K::cross_device_link_error_verify, K::auth_error_action_get_new_code}},
      {F::clockSkew, {K::auth_error_clock_title, K::auth_error_clock_body, K::auth_error_action_retry}},
      {F::generic, {K::auth_error_generic_title, K::auth_error_generic_body, K::auth_error_action_retry}},
  };
  ASSERT_EQ(std::size(cases), allAuthFailures.size());
  for (std::size_t i = 0; i < allAuthFailures.size(); ++i) {
    ASSERT_EQ(cases[i].failure, allAuthFailures[i]);
    EXPECT_EQ(presentation(cases[i].failure), cases[i].expected) << ::testing::PrintToString(cases[i].failure);
  }
}

TEST(AuthPresentationTests, RouteAware) {
  const std::optional<K> none;
  const AuthFailurePresentation expired{K::auth_error_expired_title, K::auth_error_expired_body,
                                        K::auth_error_action_get_new_code};
  const AuthFailurePresentation untitled{none, K::cross_device_link_error_verify, K::auth_error_action_get_new_code};
  const AuthFailurePresentation retry{K::auth_error_network_title, K::auth_error_network_body,
                                      K::auth_error_action_retry};
  const AuthFailurePresentation noAction{none, K::auth_error_invalid_code, none};
  const struct {
    AuthFailurePresentation presentation;
    bool hasAddress;
    AuthFailurePresentation expected;
  } cases[] = {
      {expired, true, expired},
      {expired, false, {K::auth_error_signin_failed_title, K::auth_error_generic_body, K::auth_error_action_retry}},
      {untitled, true, untitled},
      {untitled, false, {none, K::cross_device_link_error_verify, K::auth_error_action_retry}},
      {retry, true, retry},
      {retry, false, retry},
      {noAction, true, noAction},
      {noAction, false, noAction},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuthPresentation::routeAware(c.presentation, c.hasAddress), c.expected)
        << ::testing::PrintToString(c.presentation) << " hasAddress " << c.hasAddress;
  }
}

AuthPresentation screen(K title, std::optional<K> subtitle, std::optional<K> notice, AuthNoticeTone tone,
                        bool codeField, bool resend, bool changeEmail, bool busy, bool providers,
                        std::optional<AuthFailurePresentation> failure = std::nullopt) {
  return {title, subtitle, notice, tone, codeField, resend, changeEmail, busy, providers, failure};
}

TEST(AuthPresentationTests, ResolveEveryStep) {
  const std::optional<K> none;
  const auto status = AuthNoticeTone::status;
  const AuthFailurePresentation retryGeneric{K::auth_error_signin_failed_title, K::auth_error_generic_body,
                                             K::auth_error_action_retry};
  const struct {
    std::string name;
    AuthStep step;
    bool providers;
    AuthPresentation expected;
  } cases[] = {
      {"method, providers available", AuthStep::method(), true,
       screen(K::dt_onboarding_auth_title, none, none, status, false, false, false, false, true)},
      {"method, providers unavailable", AuthStep::method(), false,
       screen(K::dt_onboarding_auth_title, none, K::dt_onboarding_auth_oauth_pending, status, false, false, false,
              false, false)},
      {"code", AuthStep::code("a@b.c"), true,
       screen(K::dt_onboarding_auth_code_title, K::dt_onboarding_auth_code_sub, none, status, true, false, true, false,
              true)},
      {"code, empty address", AuthStep::code(""), false,
       screen(K::dt_onboarding_auth_code_title, K::dt_onboarding_auth_code_sub, none, status, true, false, true, false,
              false)},
      {"code rejected", AuthStep::codeRejected("a@b.c"), true,
       screen(K::dt_onboarding_auth_code_title, K::dt_onboarding_auth_code_sub, K::dt_onboarding_auth_code_error,
              AuthNoticeTone::error, true, true, false, false, true)},
      {"verifying", AuthStep::verifying(), false,
       screen(K::dt_onboarding_auth_code_title, none, K::dt_onboarding_auth_signing_in, status, false, false, false,
              true, false)},
      {"device link waiting", AuthStep::deviceLink(DeviceLinkPhase::waiting), true,
       screen(K::dt_onboarding_auth_qr_title, K::dt_onboarding_auth_qr_sub, K::dt_onboarding_auth_qr_waiting, status,
              false, false, false, true, true)},
      {"device link found", AuthStep::deviceLink(DeviceLinkPhase::found), true,
       screen(K::dt_onboarding_auth_qr_title, K::dt_onboarding_auth_qr_sub, K::dt_onboarding_auth_qr_found,
              AuthNoticeTone::success, false, false, false, true, true)},
      {"device link failed", AuthStep::deviceLink(DeviceLinkPhase::failed), true,
       screen(K::dt_onboarding_auth_qr_title, K::dt_onboarding_auth_qr_sub, K::dt_onboarding_auth_qr_failed, status,
              false, false, false, false, true)},
      {"expired code without an address", AuthStep::failed(F::codeExpired, std::nullopt), true,
       screen(K::auth_error_signin_failed_title, none, none, status, false, false, false, false, true, retryGeneric)},
      {"expired code with an address", AuthStep::failed(F::codeExpired, "a@b.c"), true,
       screen(K::auth_error_expired_title, none, none, status, false, false, true, false, true,
              AuthFailurePresentation{K::auth_error_expired_title, K::auth_error_expired_body,
                                      K::auth_error_action_get_new_code})},
      {"unverified without an address", AuthStep::failed(F::unverified, std::nullopt), false,
       screen(K::dt_onboarding_auth_title, none, none, status, false, false, false, false, false,
              AuthFailurePresentation{none, K::cross_device_link_error_verify, K::auth_error_action_retry})},
      {"wrong code with an address", AuthStep::failed(F::codeWrong, "a@b.c"), true,
       screen(K::dt_onboarding_auth_code_title, none, none, status, false, false, true, false, true,
              AuthFailurePresentation{none, K::auth_error_invalid_code, none})},
      {"an empty address is an address", AuthStep::failed(F::codeNotFound, ""), true,
       screen(K::auth_error_code_not_found_title, none, none, status, false, false, true, false, true,
              AuthFailurePresentation{K::auth_error_code_not_found_title, K::auth_error_code_not_found_body,
                                      K::auth_error_action_get_new_code})},
      {"network without an address", AuthStep::failed(F::network, std::nullopt), false,
       screen(K::auth_error_network_title, none, none, status, false, false, false, false, false,
              AuthFailurePresentation{K::auth_error_network_title, K::auth_error_network_body,
                                      K::auth_error_action_retry})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuthPresentation::resolve(c.step, c.providers), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vesk
