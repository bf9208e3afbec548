#include "VeskKit/support/calls/SupportCalls.hpp"

#include <exception>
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

using Answer = Expected<platform::HTTPResponse, SupportFailure>;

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

// The answer of `send`, or the failure of what it threw.
template <class Send>
Answer sent(Send&& send) {
  Expected<platform::HTTPResponse, std::exception_ptr> response = ControlPlaneCall::attempt(send);
  if (!response) return Unexpected{SupportFailure::classify(response.error())};
  return std::move(*response);
}

Expected<void, SupportFailure> refusal(const platform::HTTPResponse& response) {
  if (ControlPlaneCall::isSuccess(response)) return {};
  return Unexpected{SupportFailure::refused(supportErrorTokenFromErrorBody(response.body))};
}

template <class Result>
Expected<Result, SupportFailure> read(const Answer& answer) {
  if (!answer) return Unexpected{answer.error()};
  if (const Expected<void, SupportFailure> refused = refusal(*answer); !refused) return Unexpected{refused.error()};
  Expected<Result, std::exception_ptr> decoded =
      ControlPlaneCall::attempt([&] { return ControlPlaneCall::decode<Result>(*answer); });
  if (!decoded) return Unexpected{SupportFailure::refused(SupportErrorToken::serverError)};
  return std::move(*decoded);
}

Expected<void, SupportFailure> done(const Answer& answer) {
  if (!answer) return Unexpected{answer.error()};
  return refusal(*answer);
}

Expected<void, SupportFailure> requireTicketID(std::string_view id) {
  if (id.empty()) return Unexpected{SupportFailure::refused(SupportErrorToken::invalidTicketID)};
  return {};
}

// POST the ticket path of `id` + `suffix` with "{}".
Answer postEmptyObject(const ControlPlaneClient& client, std::string_view id, std::string_view suffix,
                       const ControlPlaneCredentials& signing) {
  return sent([&] {
    return ControlPlaneCall::signedSend(client, ticketURL(client, id, suffix), "POST", platform::bytes(emptyObject),
                                        ControlPlaneCall::jsonContentType, signing);
  });
}

}  // namespace

std::string supportTicketPath(std::string_view id) {
  return std::string(ticketsPath) + "/" + platform::percentEncodedPathSegment(id, supportIDSegmentCharacters);
}

Expected<SupportContactResponse, SupportFailure> submitAnonymousContact(const ControlPlaneClient& client,
                                                                        const SupportContactRequest& request) {
  return read<SupportContactResponse>(
      sent([&] { return ControlPlaneCall::anonymousSend(client, anonymousContactPath, "POST", request); }));
}

Expected<DeflectionContent, SupportFailure> supportDeflection(const ControlPlaneClient& client) {
  return read<DeflectionContent>(sent([&] { return ControlPlaneCall::anonymousSend(client, deflectionPath, "GET"); }));
}

Expected<SupportContactResponse, SupportFailure> submitContact(const ControlPlaneClient& client,
                                                               const SupportContactRequest& request,
                                                               const std::string& bearer, const DeviceKey& key,
                                                               std::string_view nonce, std::int64_t unixSeconds) {
  return read<SupportContactResponse>(sent([&] {
    return ControlPlaneCall::signedSend(client, contactPath, "POST", request,
                                        credentials(bearer, key, nonce, unixSeconds));
  }));
}

Expected<std::vector<CustomerTicketRow>, SupportFailure> supportTickets(const ControlPlaneClient& client,
                                                                        const std::string& bearer,
                                                                        const DeviceKey& key, std::string_view nonce,
                                                                        std::int64_t unixSeconds) {
  Expected<CustomerTicketList, SupportFailure> list = read<CustomerTicketList>(sent([&] {
    return ControlPlaneCall::signedSend(client, ticketsPath, "GET", credentials(bearer, key, nonce, unixSeconds));
  }));
  if (!list) return Unexpected{list.error()};
  return std::move(list->tickets);
}

Expected<CustomerTicketDetail, SupportFailure> supportTicket(const ControlPlaneClient& client, std::string_view id,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return read<CustomerTicketDetail>(sent([&] {
    return ControlPlaneCall::signedSend(client, ticketURL(client, id, ""), "GET",
                                        credentials(bearer, key, nonce, unixSeconds));
  }));
}

Expected<CustomerTicketDetail, SupportFailure> replyToSupportTicket(const ControlPlaneClient& client,
                                                                    std::string_view id, std::string_view body,
                                                                    const std::string& bearer, const DeviceKey& key,
                                                                    std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return read<CustomerTicketDetail>(sent([&] {
    return ControlPlaneCall::signedSend(client, ticketURL(client, id, "/reply"), "POST",
                                        SupportReplyRequest(std::string(body)),
                                        credentials(bearer, key, nonce, unixSeconds));
  }));
}

Expected<void, SupportFailure> markSupportTicketRead(const ControlPlaneClient& client, std::string_view id,
                                                     const std::string& bearer, const DeviceKey& key,
                                                     std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return valid;
  return done(postEmptyObject(client, id, "/read", credentials(bearer, key, nonce, unixSeconds)));
}

Expected<CustomerTicketDetail, SupportFailure> closeSupportTicket(const ControlPlaneClient& client, std::string_view id,
                                                                  const std::string& bearer, const DeviceKey& key,
                                                                  std::string_view nonce, std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return read<CustomerTicketDetail>(
      postEmptyObject(client, id, "/close", credentials(bearer, key, nonce, unixSeconds)));
}

Expected<CustomerTicketDetail, SupportFailure> reopenSupportTicket(const ControlPlaneClient& client,
                                                                   std::string_view id, const std::string& bearer,
                                                                   const DeviceKey& key, std::string_view nonce,
                                                                   std::int64_t unixSeconds) {
  if (const auto valid = requireTicketID(id); !valid) return Unexpected{valid.error()};
  return read<CustomerTicketDetail>(
      postEmptyObject(client, id, "/reopen", credentials(bearer, key, nonce, unixSeconds)));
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
  return done(sent([&] {
    const platform::URL url = ticketURL(client, ticketID, "/attachment");
    const std::string boundary = supportMultipartBoundary();
    return ControlPlaneCall::signedSend(client, url, "POST",
                                        supportMultipartBody(boundary, filename, mimeType, imageData),
                                        std::string(multipartContentType) + boundary,
                                        credentials(bearer, key, nonce, unixSeconds));
  }));
}

}  // namespace vesk
