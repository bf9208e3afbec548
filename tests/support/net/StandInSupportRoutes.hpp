#pragma once

// The stand-in control plane's support routes, over a ticket store the test
// sets.
// Without a session:
// - POST "/v1/support/contact": a contact request (a JSON object with a
//   "kind" word, "subject" and "body"; else 400 "invalid_request") that
//   names a "contact_email" (else 400 "contact_email_required"); recorded,
//   answered 201 {"id": "contact-<n>", "received_at": now};
// - GET "/v1/support/deflection": the deflection document the test set.
// Signed with a session:
// - POST "/v1/me/support/contact": the same request, without the e-mail
//   rule; recorded and opened as a new ticket "ticket-<n>" with the body as
//   its first message; answered like the anonymous one;
// - GET "/v1/me/support/tickets": {"tickets": [rows]} in the order added;
// - GET "/v1/me/support/tickets/<id>": the ticket with its thread;
// - POST ".../<id>/reply" with {"body": text} (else 400 "body_required"):
//   the message added from the customer, the ticket answered;
// - POST ".../<id>/read", ".../close", ".../reopen" with a JSON object (else
//   400 "invalid_body"): unread set to 0 (204), status "closed" or "open"
//   (the ticket answered);
// - POST ".../<id>/attachment": the body read by the test's own multipart
//   reader under the boundary of its Content-Type (else 400
//   "invalid_request"); exactly one part named "file" (else 400
//   "file_required"), recorded with its headers and bytes; 201
//   {"id": "attachment-<n>"}.
// The id is read from the request target as it arrived, one percent-encoded
// segment; an id no ticket has gives 404 "ticket_not_found", a path of any
// other shape 404 "not_found".
//
// Scripted answers of the stand-in go first, as for every route.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/net/MultipartForm.hpp"
#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

class StandInSupport {
 public:
  using JSON = StandInControlPlane::JSON;

  struct Message {
    std::string id;
    std::string author = "customer";
    std::string body;
    // Unix seconds.
    std::int64_t createdAt = 0;
  };

  struct Ticket {
    std::string kind = "question";
    std::string subject;
    std::string status = "open";
    std::int64_t createdAt = 0;
    std::vector<Message> messages;
    std::int64_t unread = 0;
    std::optional<std::int64_t> number;
  };

  struct Contact {
    // The device that signed it; none for the anonymous route.
    std::optional<std::string> deviceID;
    JSON request;
  };

  struct Attachment {
    std::string ticketID;
    // The request's Content-Type and the boundary read from it.
    std::string contentType;
    std::string boundary;
    MultipartPart part;
  };

  void addTicket(const std::string& id, Ticket ticket);
  std::optional<Ticket> ticket(const std::string& id) const;
  void setDeflection(JSON document);

  std::vector<Contact> contacts() const;
  std::vector<Attachment> attachments() const;

  // The wire forms the routes answer with.
  static JSON detailJSON(const std::string& id, const Ticket& ticket);
  static JSON rowJSON(const std::string& id, const Ticket& ticket);

 private:
  friend void addSupportRoutes(StandInControlPlane& plane, StandInSupport& support);

  mutable std::mutex mutex_;
  std::map<std::string, Ticket> tickets_;
  std::vector<std::string> order_;
  std::vector<Contact> contacts_;
  std::vector<Attachment> attachments_;
  std::int64_t counter_ = 0;
  JSON deflection_ = {{"version", 1}, {"categories", JSON::object()}};
};

void addSupportRoutes(StandInControlPlane& plane, StandInSupport& support);

}  // namespace vesk::testing
