#include "tests/support/net/StandInSupportRoutes.hpp"

#include "tests/support/net/RequestTargetSegments.hpp"

namespace vesk::testing {

namespace {

using Exchange = StandInControlPlane::Exchange;
using JSON = StandInControlPlane::JSON;

// A contact request as the control plane takes it; otherwise the refusal is
// written.
std::optional<JSON> contactRequest(Exchange& x, bool needsEmail) {
  const std::optional<JSON> body = x.jsonBody();
  const auto isText = [&](const char* key) { return body->contains(key) && (*body)[key].is_string(); };
  if (!body || !body->is_object() || !isText("kind") || !isText("subject") || !isText("body")) {
    x.answerError(400, "invalid_request");
    return std::nullopt;
  }
  const std::string kind = (*body)["kind"];
  if (kind != "question" && kind != "bug" && kind != "feedback") {
    x.answerError(400, "kind_invalid");
    return std::nullopt;
  }
  if (needsEmail && !isText("contact_email")) {
    x.answerError(400, "contact_email_required");
    return std::nullopt;
  }
  return body;
}

bool bodyIsObject(Exchange& x) {
  const std::optional<JSON> body = x.jsonBody();
  if (body && body->is_object()) return true;
  x.answerError(400, "invalid_body");
  return false;
}

}  // namespace

void StandInSupport::addTicket(const std::string& id, Ticket ticket) {
  std::lock_guard lock(mutex_);
  if (tickets_.find(id) == tickets_.end()) order_.push_back(id);
  tickets_[id] = std::move(ticket);
}

std::optional<StandInSupport::Ticket> StandInSupport::ticket(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = tickets_.find(id);
  if (found == tickets_.end()) return std::nullopt;
  return found->second;
}

void StandInSupport::setDeflection(JSON document) {
  std::lock_guard lock(mutex_);
  deflection_ = std::move(document);
}

std::vector<StandInSupport::Contact> StandInSupport::contacts() const {
  std::lock_guard lock(mutex_);
  return contacts_;
}

std::vector<StandInSupport::Attachment> StandInSupport::attachments() const {
  std::lock_guard lock(mutex_);
  return attachments_;
}

JSON StandInSupport::detailJSON(const std::string& id, const Ticket& ticket) {
  JSON messages = JSON::array();
  for (const Message& m : ticket.messages) {
    messages.push_back({{"id", m.id},
                        {"author", m.author},
                        {"body", m.body},
                        {"created_at", StandInControlPlane::rfc3339(m.createdAt)}});
  }
  JSON detail = {{"id", id},
                 {"kind", ticket.kind},
                 {"subject", ticket.subject},
                 {"status", ticket.status},
                 {"created_at", StandInControlPlane::rfc3339(ticket.createdAt)},
                 {"messages", messages}};
  if (ticket.number) detail["number"] = *ticket.number;
  return detail;
}

JSON StandInSupport::rowJSON(const std::string& id, const Ticket& ticket) {
  const Message* last = ticket.messages.empty() ? nullptr : &ticket.messages.back();
  JSON row = {{"id", id},
              {"kind", ticket.kind},
              {"subject", ticket.subject},
              {"status", ticket.status},
              {"message_count", ticket.messages.size()},
              {"unread_count", ticket.unread},
              {"last_message_preview", last ? last->body : ""},
              {"last_activity_at", StandInControlPlane::rfc3339(last ? last->createdAt : ticket.createdAt)},
              {"created_at", StandInControlPlane::rfc3339(ticket.createdAt)}};
  if (ticket.number) row["number"] = *ticket.number;
  return row;
}

void addSupportRoutes(StandInControlPlane& plane, StandInSupport& support) {
  plane.route("POST", "/v1/support/contact", [&support](Exchange& x) {
    const std::optional<JSON> request = contactRequest(x, true);
    if (!request) return;
    std::lock_guard lock(support.mutex_);
    support.contacts_.push_back({std::nullopt, *request});
    x.answerJSON(201, {{"id", "contact-" + std::to_string(++support.counter_)},
                       {"received_at", StandInControlPlane::rfc3339(x.plane.now())}});
  });
  plane.route("GET", "/v1/support/deflection", [&support](Exchange& x) {
    std::lock_guard lock(support.mutex_);
    x.answerJSON(200, support.deflection_);
  });
  plane.route("POST", "/v1/me/support/contact", [&support](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<JSON> request = contactRequest(x, false);
    if (!request) return;
    const std::int64_t now = x.plane.now();
    std::lock_guard lock(support.mutex_);
    support.contacts_.push_back({x.deviceID, *request});
    const std::string id = "ticket-" + std::to_string(++support.counter_);
    StandInSupport::Ticket ticket;
    ticket.kind = (*request)["kind"];
    ticket.subject = (*request)["subject"];
    ticket.createdAt = now;
    ticket.messages.push_back({"message-" + std::to_string(++support.counter_), "customer", (*request)["body"], now});
    support.order_.push_back(id);
    support.tickets_[id] = std::move(ticket);
    x.answerJSON(201, {{"id", id}, {"received_at", StandInControlPlane::rfc3339(now)}});
  });
  plane.route("GET", "/v1/me/support/tickets", [&support](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(support.mutex_);
    JSON rows = JSON::array();
    for (const std::string& id : support.order_) rows.push_back(StandInSupport::rowJSON(id, support.tickets_.at(id)));
    x.answerJSON(200, {{"tickets", rows}});
  });
  // Every path under the collection: the id is read from the target.
  const auto byID = [&support](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<std::vector<std::string>> parts = targetSegments(x.request.target);
    const bool post = x.request.method == "POST";
    if (!parts || parts->size() != (post ? 6u : 5u) || (*parts)[4].empty()) return x.answerError(404, "not_found");
    const std::string action = post ? (*parts)[5] : "";
    if (post && action != "reply" && action != "read" && action != "close" && action != "reopen" &&
        action != "attachment") {
      return x.answerError(404, "not_found");
    }
    const std::string& id = (*parts)[4];
    std::unique_lock lock(support.mutex_);
    const auto found = support.tickets_.find(id);
    if (found == support.tickets_.end()) return x.answerError(404, "ticket_not_found");
    StandInSupport::Ticket& ticket = found->second;
    if (action.empty()) return x.answerJSON(200, StandInSupport::detailJSON(id, ticket));
    if (action == "reply") {
      const std::optional<JSON> body = x.jsonBody();
      if (!body || !body->is_object() || !body->contains("body") || !(*body)["body"].is_string() ||
          (*body)["body"].get<std::string>().empty()) {
        return x.answerError(400, "body_required");
      }
      ticket.messages.push_back(
          {"message-" + std::to_string(++support.counter_), "customer", (*body)["body"], x.plane.now()});
      return x.answerJSON(200, StandInSupport::detailJSON(id, ticket));
    }
    if (action == "attachment") {
      const std::string contentType = x.header("Content-Type").value_or("");
      const std::optional<std::string> boundary = multipartBoundary(contentType);
      std::optional<std::vector<MultipartPart>> form;
      if (boundary) form = parseMultipart(x.request.body, *boundary);
      if (!form) return x.answerError(400, "invalid_request");
      if (form->size() != 1 || form->front().name != "file") return x.answerError(400, "file_required");
      support.attachments_.push_back({id, contentType, *boundary, std::move(form->front())});
      return x.answerJSON(201, {{"id", "attachment-" + std::to_string(++support.counter_)}});
    }
    if (!bodyIsObject(x)) return;
    if (action == "read") {
      ticket.unread = 0;
      x.response.status = 204;
      return;
    }
    ticket.status = action == "close" ? "closed" : "open";
    x.answerJSON(200, StandInSupport::detailJSON(id, ticket));
  };
  plane.route("GET", "/v1/me/support/tickets/.+", byID);
  plane.route("POST", "/v1/me/support/tickets/.+", byID);
}

}  // namespace vesk::testing
