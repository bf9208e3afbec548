#pragma once

// The control plane's support error words, and `unknown` for every word the
// kit does not know (its own word is a client-side one, never sent by the
// server). Not coded by itself: only an envelope's text is read and looked up.

#include <array>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

enum class SupportErrorToken {
  contactEmailRequired,
  invalidContactEmail,
  invalidEmail,
  invalidBody,
  invalidSubject,
  bodyRequired,
  bodyTooLong,
  rateLimited,
  attachmentTooLarge,
  invalidAttachmentType,
  tooManyTickets,
  ticketNotFound,
  serverError,
  invalidRequest,
  kindInvalid,
  invalidAppVersion,
  invalidLocale,
  invalidPlatform,
  diagnosticsTooLarge,
  diagnosticsInvalid,
  fileRequired,
  invalidTicketID,
  authRequired,
  unknown,
};

template <>
struct EnumerationWords<SupportErrorToken> {
  static constexpr std::string_view typeName = "SupportErrorToken";
  static constexpr std::array<std::pair<SupportErrorToken, std::string_view>, 24> table = {{
      {SupportErrorToken::contactEmailRequired, "contact_email_required"},
      {SupportErrorToken::invalidContactEmail, "invalid_contact_email"},
      {SupportErrorToken::invalidEmail, "invalid_email"},
      {SupportErrorToken::invalidBody, "invalid_body"},
      {SupportErrorToken::invalidSubject, "invalid_subject"},
      {SupportErrorToken::bodyRequired, "body_required"},
      {SupportErrorToken::bodyTooLong, "body_too_long"},
      {SupportErrorToken::rateLimited, "rate_limited"},
      {SupportErrorToken::attachmentTooLarge, "attachment_too_large"},
      {SupportErrorToken::invalidAttachmentType, "invalid_attachment_type"},
      {SupportErrorToken::tooManyTickets, "too_many_tickets"},
      {SupportErrorToken::ticketNotFound, "ticket_not_found"},
      {SupportErrorToken::serverError, "server_error"},
      {SupportErrorToken::invalidRequest, "invalid_request"},
      {SupportErrorToken::kindInvalid, "kind_invalid"},
      {SupportErrorToken::invalidAppVersion, "invalid_app_version"},
      {SupportErrorToken::invalidLocale, "invalid_locale"},
      {SupportErrorToken::invalidPlatform, "invalid_platform"},
      {SupportErrorToken::diagnosticsTooLarge, "diagnostics_too_large"},
      {SupportErrorToken::diagnosticsInvalid, "diagnostics_invalid"},
      {SupportErrorToken::fileRequired, "file_required"},
      {SupportErrorToken::invalidTicketID, "invalid_ticket_id"},
      {SupportErrorToken::authRequired, "auth_required"},
      {SupportErrorToken::unknown, "vesk_client_unrecognised_token"},
  }};
};

// The token whose word is exactly `word` (case and all); `unknown` for any
// other word. Never fails.
SupportErrorToken supportErrorTokenNamed(std::string_view word);

// The word of a refused answer's body, read as a SupportErrorEnvelope with
// a decoder left at its default settings and looked up as above. A body
// that does not read as one (empty, not JSON, no "error", an "error" that is
// not a string, invalid UTF-8) gives `unknown`. The status plays no part.
SupportErrorToken supportErrorTokenFromErrorBody(platform::ByteView body);

}  // namespace vesk
