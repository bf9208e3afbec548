#include "VeskKit/support/wire/CustomerTicketDetail.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

CustomerTicketDetail::CustomerTicketDetail(std::string id, std::string kind, std::string subject,
                                           SupportTicketStatus status, Date createdAt,
                                           std::vector<CustomerMessage> messages, std::optional<std::int64_t> number)
    : id(std::move(id)), kind(std::move(kind)), subject(std::move(subject)), status(status), createdAt(createdAt),
      messages(std::move(messages)), number(number) {}

bool operator==(const CustomerTicketDetail& a, const CustomerTicketDetail& b) {
  using platform::text::sameText;
  return sameText(a.id, b.id) && sameText(a.kind, b.kind) && sameText(a.subject, b.subject) && a.status == b.status &&
         a.createdAt == b.createdAt && a.messages == b.messages && a.number == b.number;
}

}  // namespace vesk

namespace vesk::platform::json {

CustomerTicketDetail Coding<CustomerTicketDetail>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return CustomerTicketDetail(c.decode<std::string>("id"), c.decode<std::string>("kind"),
                              c.decode<std::string>("subject"), c.decode<SupportTicketStatus>("status"),
                              c.decode<Date>("created_at"), c.decode<std::vector<CustomerMessage>>("messages"),
                              c.decodeIfPresent<std::int64_t>("number"));
}

Value Coding<CustomerTicketDetail>::encode(const CustomerTicketDetail& detail, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", detail.id);
  c.encode("kind", detail.kind);
  c.encode("subject", detail.subject);
  c.encode("status", detail.status);
  c.encode("created_at", detail.createdAt);
  c.encode("messages", detail.messages);
  c.encodeIfPresent("number", detail.number);
  return c.take();
}

}  // namespace vesk::platform::json
