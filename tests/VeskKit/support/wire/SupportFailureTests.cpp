#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/support/wire/SupportErrorEnvelope.hpp"
#include "VeskKit/support/wire/SupportFailure.hpp"
#include "platform/net/HTTPTransportError.hpp"

namespace vesk {
namespace {

using Token = SupportErrorToken;
using platform::HTTPTransportError;

TEST(SupportFailureTests, TheTwentyFourTokensAndTheirWordsInOrder) {
  const std::array<std::pair<Token, const char*>, 24> words = {{
      {Token::contactEmailRequired, "contact_email_required"},
      {Token::invalidContactEmail, "invalid_contact_email"},
      {Token::invalidEmail, "invalid_email"},
      {Token::invalidBody, "invalid_body"},
      {Token::invalidSubject, "invalid_subject"},
      {Token::bodyRequired, "body_required"},
      {Token::bodyTooLong, "body_too_long"},
      {Token::rateLimited, "rate_limited"},
      {Token::attachmentTooLarge, "attachment_too_large"},
      {Token::invalidAttachmentType, "invalid_attachment_type"},
      {Token::tooManyTickets, "too_many_tickets"},
      {Token::ticketNotFound, "ticket_not_found"},
      {Token::serverError, "server_error"},
      {Token::invalidRequest, "invalid_request"},
      {Token::kindInvalid, "kind_invalid"},
      {Token::invalidAppVersion, "invalid_app_version"},
      {Token::invalidLocale, "invalid_locale"},
      {Token::invalidPlatform, "invalid_platform"},
      {Token::diagnosticsTooLarge, "diagnostics_too_large"},
      {Token::diagnosticsInvalid, "diagnostics_invalid"},
      {Token::fileRequired, "file_required"},
      {Token::invalidTicketID, "invalid_ticket_id"},
      {Token::authRequired, "auth_required"},
      {Token::unknown, "vesk_client_unrecognised_token"},
  }};
  ASSERT_EQ(enumerationCases<Token>.size(), 24u);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto [token, word] = words[i];
    EXPECT_EQ(enumerationCases<Token>[i], token) << word;
    EXPECT_EQ(rawValue(token), word);
    EXPECT_EQ(enumerationFromWord<Token>(word), token) << word;
    EXPECT_EQ(supportErrorTokenNamed(word), token) << word;
  }
  for (const char* word : {"RATE_LIMITED", "rate-limited", "", "unknown", " rate_limited"}) {
    EXPECT_FALSE(enumerationFromWord<Token>(word)) << word;
    EXPECT_EQ(supportErrorTokenNamed(word), Token::unknown) << word;
  }
}

TEST(SupportFailureTests, AnErrorBodyGivesItsExactWordOrUnknown) {
  const struct {
    const char* name;
    std::string body;
    Token token;
  } cases[] = {
      {"rate limited", R"({"error":"rate_limited"})", Token::rateLimited},
      {"with other members", R"({"message":"slow down","error":"rate_limited","retry":3})", Token::rateLimited},
      {"invalid subject", R"({"error":"invalid_subject"})", Token::invalidSubject},
      {"auth required", R"({"error":"auth_required"})", Token::authRequired},
      {"capital letters", R"({"error":"RATE_LIMITED"})", Token::unknown},
      {"the client's own word", R"({"error":"vesk_client_unrecognised_token"})", Token::unknown},
      {"a word the kit does not know", R"({"error":"quota_exceeded"})", Token::unknown},
      {"empty body", "", Token::unknown},
      {"not JSON", "<html>Bad Gateway</html>", Token::unknown},
      {"empty object", "{}", Token::unknown},
      {"numeric error", R"({"error":429})", Token::unknown},
      {"null error", R"({"error":null})", Token::unknown},
      {"an array", R"(["rate_limited"])", Token::unknown},
      {"invalid UTF-8", "{\"error\":\"rate_limited\xFF\"}", Token::unknown},
      {"invalid UTF-8 elsewhere", "{\"note\":\"\xC3\",\"error\":\"rate_limited\"}", Token::unknown},
      {"deep nesting", R"({"error":)" + std::string(50000, '[') + std::string(50000, ']') + "}", Token::unknown},
      {"cut short", R"({"error":"rate_limited")", Token::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(supportErrorTokenFromErrorBody(platform::asBytes(c.body)), c.token) << c.name;
  }
}

TEST(SupportFailureTests, TheEnvelopeReadsItsWordStrictly) {
  EXPECT_EQ(platform::json::decode<SupportErrorEnvelope>(R"({"error":"x","more":1})"), SupportErrorEnvelope("x"));
  EXPECT_THROW(platform::json::decode<SupportErrorEnvelope>(R"({"error":1})"), platform::json::DecodingError);
  EXPECT_EQ(platform::json::encode(SupportErrorEnvelope("rate_limited")), R"({"error":"rate_limited"})");
}

TEST(SupportFailureTests, AThrownErrorIsRefusedOfflineOrUnreachable) {
  const struct {
    const char* name;
    std::exception_ptr error;
    SupportFailure failure;
  } cases[] = {
      {"unexpected status 401", std::make_exception_ptr(ControlPlaneError::unexpectedStatus(401)),
       SupportFailure::refused(Token::unknown)},
      {"unexpected status 500", std::make_exception_ptr(ControlPlaneError::unexpectedStatus(500)),
       SupportFailure::refused(Token::unknown)},
      {"clock skew", std::make_exception_ptr(ControlPlaneError::clockSkew(120)), SupportFailure::unreachable()},
      {"node unavailable", std::make_exception_ptr(ControlPlaneError::nodeUnavailable(503, "node_full")),
       SupportFailure::unreachable()},
      {"offline", std::make_exception_ptr(HTTPTransportError(HTTPTransportError::Kind::offline, 6, "no network")),
       SupportFailure::offline()},
      {"timed out", std::make_exception_ptr(HTTPTransportError(HTTPTransportError::Kind::timedOut, 28, "timeout")),
       SupportFailure::unreachable()},
      {"unreachable",
       std::make_exception_ptr(HTTPTransportError(HTTPTransportError::Kind::unreachable, 6, "no such host")),
       SupportFailure::unreachable()},
      {"pin refused", std::make_exception_ptr(HTTPTransportError(HTTPTransportError::Kind::pinRefused, 60, "pin")),
       SupportFailure::unreachable()},
      {"runtime error", std::make_exception_ptr(std::runtime_error("boom")), SupportFailure::unreachable()},
      {"not an exception", std::make_exception_ptr(42), SupportFailure::unreachable()},
      {"nothing", std::exception_ptr(), SupportFailure::unreachable()},
  };
  for (const auto& c : cases) EXPECT_EQ(SupportFailure::classify(c.error), c.failure) << c.name;
}

TEST(SupportFailureTests, EveryFailureHasItsTextAndOnlyEmailWordsBlameTheEmailField) {
  for (const Token token : enumerationCases<Token>) {
    const SupportFailure failure = SupportFailure::refused(token);
    VeskStringKey key = VeskStringKey::support_error_generic;
    switch (token) {
      case Token::contactEmailRequired: key = VeskStringKey::support_error_contact_email_required; break;
      case Token::invalidContactEmail:
      case Token::invalidEmail: key = VeskStringKey::support_error_invalid_email; break;
      case Token::invalidBody:
      case Token::invalidSubject:
      case Token::bodyRequired:
      case Token::bodyTooLong: key = VeskStringKey::support_error_invalid_body; break;
      case Token::rateLimited: key = VeskStringKey::support_error_rate_limited; break;
      default: break;
    }
    EXPECT_EQ(failure.copyKey(), key) << failure;
    const bool blames = token == Token::contactEmailRequired || token == Token::invalidContactEmail ||
                        token == Token::invalidEmail;
    EXPECT_EQ(failure.blamesEmailField(), blames) << failure;
  }
  const struct {
    SupportFailure failure;
    VeskStringKey key;
  } others[] = {{SupportFailure::unreachable(), VeskStringKey::support_error_network},
                {SupportFailure::offline(), VeskStringKey::common_offline_title},
                {SupportFailure::signedOut(), VeskStringKey::support_error_generic}};
  for (const auto& o : others) {
    EXPECT_EQ(o.failure.copyKey(), o.key) << o.failure;
    EXPECT_FALSE(o.failure.blamesEmailField()) << o.failure;
  }
}

TEST(SupportFailureTests, RefusalsAreEqualByTheirWordAndOtherCasesOnlyToThemselves) {
  EXPECT_EQ(SupportFailure::refused(Token::rateLimited), SupportFailure::refused(Token::rateLimited));
  EXPECT_NE(SupportFailure::refused(Token::rateLimited), SupportFailure::refused(Token::unknown));
  const SupportFailure all[] = {SupportFailure::refused(Token::unknown), SupportFailure::unreachable(),
                                SupportFailure::offline(), SupportFailure::signedOut()};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(all[i] == all[j], i == j) << all[i] << " " << all[j];
  }
  EXPECT_STREQ(SupportFailure::refused(Token::rateLimited).what(), "refused(rate_limited)");
  EXPECT_EQ(SupportFailure::refused(Token::invalidEmail).token(), Token::invalidEmail);
  EXPECT_FALSE(SupportFailure::offline().token());
}

}  // namespace
}  // namespace vesk
