#pragma once

// The body of both contact calls, anonymous and signed in: a new ticket with
// its kind, subject and message, and what the app chooses to add.
//
// JSON form: "kind" (a SupportTicketKind word), "subject" and "body" are
// required and always written; "contact_email", "app_version", "platform",
// "locale" and "diagnostics" are optional, read as absent when missing or
// null, and left out when absent (an empty text is written as ""). Written
// in that order. Nothing here checks lengths or forms: the control plane
// refuses what it will not take, with an error word.

#include <optional>
#include <string>

#include "VeskKit/support/wire/SupportDiagnostics.hpp"
#include "VeskKit/support/wire/SupportTicketKind.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct SupportContactRequest {
  SupportTicketKind kind;
  std::string subject;
  std::string body;
  std::optional<std::string> contactEmail;
  std::optional<std::string> appVersion;
  // SupportPlatform::apple on the kit's platforms.
  std::optional<std::string> platform;
  std::optional<std::string> locale;
  std::optional<SupportDiagnostics> diagnostics;

  SupportContactRequest(SupportTicketKind kind, std::string subject, std::string body,
                        std::optional<std::string> contactEmail = std::nullopt,
                        std::optional<std::string> appVersion = std::nullopt,
                        std::optional<std::string> platform = std::nullopt,
                        std::optional<std::string> locale = std::nullopt,
                        std::optional<SupportDiagnostics> diagnostics = std::nullopt);

  // Member by member, texts as Unicode text.
  friend bool operator==(const SupportContactRequest& a, const SupportContactRequest& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SupportContactRequest> {
  static SupportContactRequest decode(const Decoder& d);
  static Value encode(const SupportContactRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
