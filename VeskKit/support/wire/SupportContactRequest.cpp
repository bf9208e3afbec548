#include "VeskKit/support/wire/SupportContactRequest.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

SupportContactRequest::SupportContactRequest(SupportTicketKind kind, std::string subject, std::string body,
                                             std::optional<std::string> contactEmail,
                                             std::optional<std::string> appVersion,
                                             std::optional<std::string> platform, std::optional<std::string> locale,
                                             std::optional<SupportDiagnostics> diagnostics)
    : kind(kind), subject(std::move(subject)), body(std::move(body)), contactEmail(std::move(contactEmail)),
      appVersion(std::move(appVersion)), platform(std::move(platform)), locale(std::move(locale)),
      diagnostics(std::move(diagnostics)) {}

bool operator==(const SupportContactRequest& a, const SupportContactRequest& b) {
  using platform::text::sameText;
  return a.kind == b.kind && sameText(a.subject, b.subject) && sameText(a.body, b.body) &&
         sameText(a.contactEmail, b.contactEmail) && sameText(a.appVersion, b.appVersion) &&
         sameText(a.platform, b.platform) && sameText(a.locale, b.locale) && a.diagnostics == b.diagnostics;
}

}  // namespace vesk

namespace vesk::platform::json {

SupportContactRequest Coding<SupportContactRequest>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return SupportContactRequest(
      c.decode<SupportTicketKind>("kind"), c.decode<std::string>("subject"), c.decode<std::string>("body"),
      c.decodeIfPresent<std::string>("contact_email"), c.decodeIfPresent<std::string>("app_version"),
      c.decodeIfPresent<std::string>("platform"), c.decodeIfPresent<std::string>("locale"),
      c.decodeIfPresent<SupportDiagnostics>("diagnostics"));
}

Value Coding<SupportContactRequest>::encode(const SupportContactRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("kind", request.kind);
  c.encode("subject", request.subject);
  c.encode("body", request.body);
  c.encodeIfPresent("contact_email", request.contactEmail);
  c.encodeIfPresent("app_version", request.appVersion);
  c.encodeIfPresent("platform", request.platform);
  c.encodeIfPresent("locale", request.locale);
  c.encodeIfPresent("diagnostics", request.diagnostics);
  return c.take();
}

}  // namespace vesk::platform::json
