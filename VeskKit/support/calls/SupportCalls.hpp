#pragma once

// The support calls of the control-plane client: the contact form and the
// troubleshooting content without a session; the contact form, the ticket
// list, one ticket's thread, reply, mark read, close, reopen and the image
// attachment for the signed-in user.
//
// None throws: each returns its success value or a SupportFailure, mapped in
// this order. Anything thrown on the way (writing the body, making the URL,
// signing, sending, the pipeline's clock-skew refusal) is
// SupportFailure::classify of it: refused(unknown) for an unexpected status,
// else offline or unreachable. A status outside 200 to 299 is refused with
// the word of the answer's body (supportErrorTokenFromErrorBody), whatever
// the status: a 401 "auth_required" is refused(authRequired), never
// signedOut, which no call makes. A 2xx to mark read and to the upload is
// success, the body unread; a 2xx to every other call is decoded by the
// kit's decoder, and one that does not decode is refused(serverError).
// Nothing is refreshed, retried or waited for beyond the signed pipeline's
// own resends; every call blocks on the network (run it through
// `background`), keeps no state and may run beside any other.
//
// The two anonymous calls send their own request on the client's transport:
// no client tag, bearer or signature, "Content-Type: application/json" only
// with the contact body, a 60 s timeout (the pinned transport shortens it),
// and their answers feed neither the server clock nor the nonce store. The
// signed calls hand the caller's bearer token, device key, nonce and signing
// time to the signed pipeline unchanged, with the content type
// "application/json" (sent only with a body, so the two reads carry none).
//
// A ticket id is joined into the path as exactly one segment, escaped once
// (supportTicketPath), so no id can reach another ticket's route or drop
// its suffix. An empty id names no ticket: the call gives
// refused(invalidTicketID) and sends nothing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/support/wire/CustomerTicketDetail.hpp"
#include "VeskKit/support/wire/CustomerTicketRow.hpp"
#include "VeskKit/support/wire/DeflectionContent.hpp"
#include "VeskKit/support/wire/SupportContactRequest.hpp"
#include "VeskKit/support/wire/SupportContactResponse.hpp"
#include "VeskKit/support/wire/SupportFailure.hpp"
#include "platform/core/Expected.hpp"

namespace vesk {

// "/v1/me/support/tickets/" followed by `id` as one path segment, already
// percent-encoded: letters, digits and "!$&'()*+,-.:=@_~" stay, "/", ";",
// "%" and every other byte become "%XX", and an id of "." or ".." is
// "%2E" or "%2E%2E". The result is a path to be put into a URL as it is,
// never encoded again. Callers refuse an empty id before asking.
std::string supportTicketPath(std::string_view id);

// POST "/v1/support/contact" with the request's JSON, without a session.
Expected<SupportContactResponse, SupportFailure> submitAnonymousContact(const ControlPlaneClient& client,
                                                                        const SupportContactRequest& request);

// GET "/v1/support/deflection", without a session and with no header of its
// own.
Expected<DeflectionContent, SupportFailure> supportDeflection(const ControlPlaneClient& client);

// POST "/v1/me/support/contact" with the request's JSON.
Expected<SupportContactResponse, SupportFailure> submitContact(const ControlPlaneClient& client,
                                                               const SupportContactRequest& request,
                                                               const std::string& bearer, const DeviceKey& key,
                                                               std::string_view nonce, std::int64_t unixSeconds);

// GET "/v1/me/support/tickets": the rows of the list, in the order received.
Expected<std::vector<CustomerTicketRow>, SupportFailure> supportTickets(const ControlPlaneClient& client,
                                                                        const std::string& bearer,
                                                                        const DeviceKey& key, std::string_view nonce,
                                                                        std::int64_t unixSeconds);

// GET the ticket path.
Expected<CustomerTicketDetail, SupportFailure> supportTicket(const ControlPlaneClient& client, std::string_view id,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds);

// POST the ticket path + "/reply" with {"body": body}; the ticket as it now
// stands.
Expected<CustomerTicketDetail, SupportFailure> replyToSupportTicket(const ControlPlaneClient& client,
                                                                    std::string_view id, std::string_view body,
                                                                    const std::string& bearer, const DeviceKey& key,
                                                                    std::string_view nonce, std::int64_t unixSeconds);

// POST the ticket path + "/read" with the body "{}".
Expected<void, SupportFailure> markSupportTicketRead(const ControlPlaneClient& client, std::string_view id,
                                                     const std::string& bearer, const DeviceKey& key,
                                                     std::string_view nonce, std::int64_t unixSeconds);

// POST the ticket path + "/close" with the body "{}"; the closed ticket.
Expected<CustomerTicketDetail, SupportFailure> closeSupportTicket(const ControlPlaneClient& client, std::string_view id,
                                                                  const std::string& bearer, const DeviceKey& key,
                                                                  std::string_view nonce, std::int64_t unixSeconds);

// POST the ticket path + "/reopen" with the body "{}"; the reopened ticket.
Expected<CustomerTicketDetail, SupportFailure> reopenSupportTicket(const ControlPlaneClient& client,
                                                                   std::string_view id, const std::string& bearer,
                                                                   const DeviceKey& key, std::string_view nonce,
                                                                   std::int64_t unixSeconds);

// POST the ticket path of `ticketID` + "/attachment" with the image as
// supportMultipartBody's one "file" part, under a new boundary
// (supportMultipartBoundary) named in "Content-Type: multipart/form-data;
// boundary=<boundary>". Refused before anything is made or sent, in this
// order: data over SupportLimits::attachmentBytes (attachmentTooLarge), an
// empty ticket id (invalidTicketID), a MIME type holding CR or LF, which
// would write part headers of its own (invalidAttachmentType). The MIME type
// is otherwise sent as given (one outside SupportLimits::attachmentMIMETypes
// too) and the data is not inspected. The data is read in place: the body
// is its one copy.
Expected<void, SupportFailure> uploadSupportAttachment(const ControlPlaneClient& client, std::string_view ticketID,
                                                       std::span<const std::uint8_t> imageData,
                                                       std::string_view filename, std::string_view mimeType,
                                                       const std::string& bearer, const DeviceKey& key,
                                                       std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
