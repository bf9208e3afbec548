#include "VeskKit/support/calls/SupportCalls.hpp"

#include <optional>
#include <utility>

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/support/calls/SupportMultipartBody.hpp"
#include "VeskKit/support/wire/CustomerTicketList.hpp"
#include "VeskKit/support/wire/SupportErrorToken.hpp"
#include "VeskKit/support/wire/SupportIDSegment.hpp"
#include "VeskKit/support/wire/SupportLimits.hpp"
#include "VeskKit/support/wire/SupportReplyRequest.hpp"

namespace vesk {

namespace {

constexpr std::string_view anonymousContactPath = "/v1/support/contact";
constexpr std::string_view deflectionPath = "/v1/support/deflection";
constexpr std::string_view contactPath = "/v1/me/support/contact";
constexpr std::string_view ticketsPath = "/v1/me/support/tickets";
constexpr std::string_view multipartContentType = "multipart/form-data; boundary=";

// What the mark, close and reopen calls send.
constexpr std::string_view emptyObject = "{}";

// A failure thrown on the way is classified; a refused answer is the word
// of its body, whatever its status; a 2xx body that does not decode is the
// control plane's fault.
constexpr ControlPlaneCall::FailureMapping<SupportFailure> supportFailures{
    .thrown = &SupportFailure::classify,
    .refused =
        [](const platform::HTTPResponse& response) {
          return SupportFailure::refused(supportErrorTokenFromErrorBody(response.body));
        },
    .undecodable =
        [](const platform::HTTPResponse&) { return SupportFailure::refused(SupportErrorToken::serverError); },
};

ControlPlaneCredentials credentials(const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                    std::int64_t unixSeconds) {
  return {bearer, key, std::string(nonce), unixSeconds};
}

// The origin's URL with a path whose segments are already encoded, taken
// as it is.
platform::URL encodedEndpointURL(const ControlPlaneClient& client, std::string_view encodedPath) {
  std::optional<platform::URL> url =
      platform::URL::parse(client.endpointURL("").absoluteString() + std::string(encodedPath));
  if (!url) throw ControlPlaneOrigin::ValidationError::missingURL();
  return std::move(*url);
}

// The URL of the ticket path of `id` followed by `suffix`.
platform::URL ticketURL(const ControlPlaneClient& client, std::string_view id, std::string_view suffix) {
  return encodedEndpointURL(client, supportTicketPath(id) + std::string(suffix));
}

// A line break or NUL would end a header early.
bool holdsHeaderBreak(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

Expected<void, SupportFailure> requireTicketID(std::string_view id) {
  if (id.empty()) return Unexpected{SupportFailure::refused(SupportErrorToken::invalidTicketID)};
  return {};
}

// POST the ticket path of `id` + `suffix` with "{}".
platform::HTTPResponse postEmptyObject(const ControlPlaneClient& client, std::string_view id, std::string_view suffix,
                                       const ControlPlaneCredentials& signing) {
  return ControlPlaneCall::signedSend(client, ticketURL(client, id, suffix), "POST", platform::bytes(emptyObject),
                                      ControlPlaneCall::jsonContentType, signing);
}

}  // namespace

std::string supportTicketPath(std::string_view id) {
  return std::string(ticketsPath) + "/" + platform::percentEncodedPathSegment(id, supportIDSegmentCharacters);
}

Expected<SupportContactResponse, SupportFailure> submitAnonymousContact(const ControlPlaneClient& client,
                                                                        const SupportContactRequest& request) {
  return ControlPlaneCall::read<SupportContactResponse>(
      supportFailures, [&] { return ControlPlaneCall::anonymousSend(client, anonymousContactPath, "POST", request); });
}

Expected<DeflectionContent, SupportFailure> supportDeflection(const ControlPlaneClient& client) {
  return ControlPlaneCall::read<DeflectionContent>(
      supportFailures, [&] { return ControlPlaneCall::anonymousSend(client, deflectionPath, "GET"); });
}

Expected<SupportContactResponse, SupportFailure> submitContact(const ControlPlaneClient& client,
                                                               const SupportContactRequest& request,
                                                               const std::string& bearer, const DeviceKey& key,
                                                               std::string_view nonce, std::int64_t unixSeconds) {
  return ControlPlaneCall::read<SupportContactResponse>(supportFailures, [&] {
    return ControlPlaneCall::signedSend(client, contactPath, "POST", request,
                                        credentials(bearer, key, nonce, unixSeconds));
  });
}

Expected<std::vector<CustomerTicketRow>, SupportFailure> supportTickets(const ControlPlaneClient& client,
                                                                        const std::string& bearer,
                                                                        const DeviceKey& key, std::string_view nonce,
                                                                        std::int64_t unixSeconds) {
  Expected<CustomerTicketList, SupportFailure> list = ControlPlaneCall::read<CustomerTicketList>(supportFailures, [&] {
    return ControlPlaneCall::signedSend(client, ticketsPath, "GET", credentials(bearer, key, nonce, unixSeconds));
  });
  if (!list) return Unexpected{list.error()};
  return std::move(list->tickets);
}

Expected<CustomerTicketDetail, SupportFailure> supportTicket(const ControlPlaneClient& client, std::string_view id,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return ControlPlaneCall::read<CustomerTicketDetail>(supportFailures, [&] {
    return ControlPlaneCall::signedSend(client, ticketURL(client, id, ""), "GET",
                                        credentials(bearer, key, nonce, unixSeconds));
  });
}

Expected<CustomerTicketDetail, SupportFailure> replyToSupportTicket(const ControlPlaneClient& client,
                                                                    std::string_view id, std::string_view body,
                                                                    const std::string& bearer, const DeviceKey& key,
                                                                    std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return ControlPlaneCall::read<CustomerTicketDetail>(supportFailures, [&] {
    return ControlPlaneCall::signedSend(client, ticketURL(client, id, "/reply"), "POST",
                                        SupportReplyRequest(std::string(body)),
                                        credentials(bearer, key, nonce, unixSeconds));
  });
}

Expected<void, SupportFailure> markSupportTicketRead(const ControlPlaneClient& client, std::string_view id,
                                                     const std::string& bearer, const DeviceKey& key,
                                                     std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return valid;
  return ControlPlaneCall::read<void>(supportFailures, [&] {
    return postEmptyObject(client, id, "/read", credentials(bearer, key, nonce, unixSeconds));
  });
}

Expected<CustomerTicketDetail, SupportFailure> closeSupportTicket(const ControlPlaneClient& client, std::string_view id,
                                                                  const std::string& bearer, const DeviceKey& key,
                                                                  std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return ControlPlaneCall::read<CustomerTicketDetail>(supportFailures, [&] {
    return postEmptyObject(client, id, "/close", credentials(bearer, key, nonce, unixSeconds));
  });
}

Expected<CustomerTicketDetail, SupportFailure> reopenSupportTicket(const ControlPlaneClient& client,
                                                                   std::string_view id, const std::string& bearer,
                                                                   const DeviceKey& key, std::string_view nonce,
                                                                   std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return ControlPlaneCall::read<CustomerTicketDetail>(supportFailures, [&] {
    return postEmptyObject(client, id, "/reopen", credentials(bearer, key, nonce, unixSeconds));
  });
}

Expected<void, SupportFailure> uploadSupportAttachment(const ControlPlaneClient& client, std::string_view ticketID,
                                                       std::span<const std::uint8_t> imageData,
                                                       std::string_view filename, std::string_view mimeType,
                                                       const std::string& bearer, const DeviceKey& key,
                                                       std::string_view nonce, std::int64_t unixSeconds) {
  if (imageData.size() > SupportLimits::attachmentBytes) {
    return Unexpected{SupportFailure::refused(SupportErrorToken::attachmentTooLarge)};
  }
  if (const auto valid = requireTicketID(ticketID); !valid) return valid;
  if (holdsHeaderBreak(mimeType)) return Unexpected{SupportFailure::refused(SupportErrorToken::invalidAttachmentType)};
  return ControlPlaneCall::read<void>(supportFailures, [&] {
    const platform::URL url = ticketURL(client, ticketID, "/attachment");
    const std::string boundary = supportMultipartBoundary();
    return ControlPlaneCall::signedSend(client, url, "POST",
                                        supportMultipartBody(boundary, filename, mimeType, imageData),
                                        std::string(multipartContentType) + boundary,
                                        credentials(bearer, key, nonce, unixSeconds));
  });
}

}  // namespace vesk
