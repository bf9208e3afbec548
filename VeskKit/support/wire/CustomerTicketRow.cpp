#include "VeskKit/support/wire/CustomerTicketRow.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

CustomerTicketRow::CustomerTicketRow(std::string id, std::string kind, std::string subject,
                                     SupportTicketStatus status, std::int64_t messageCount,
                                     std::int64_t unreadCount, std::string lastMessagePreview, Date lastActivityAt,
                                     Date createdAt, std::optional<std::int64_t> number)
    : id(std::move(id)), kind(std::move(kind)), subject(std::move(subject)), status(status),
      messageCount(messageCount), unreadCount(unreadCount), lastMessagePreview(std::move(lastMessagePreview)),
      lastActivityAt(lastActivityAt), createdAt(createdAt), number(number) {}

bool operator==(const CustomerTicketRow& a, const CustomerTicketRow& b) {
  using platform::text::sameText;
  return sameText(a.id, b.id) && sameText(a.kind, b.kind) && sameText(a.subject, b.subject) && a.status == b.status &&
         a.messageCount == b.messageCount && a.unreadCount == b.unreadCount &&
         sameText(a.lastMessagePreview, b.lastMessagePreview) && a.lastActivityAt == b.lastActivityAt &&
         a.createdAt == b.createdAt && a.number == b.number;
}

}  // namespace vesk

namespace vesk::platform::json {

CustomerTicketRow Coding<CustomerTicketRow>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return CustomerTicketRow(c.decode<std::string>("id"), c.decode<std::string>("kind"),
                           c.decode<std::string>("subject"), c.decode<SupportTicketStatus>("status"),
                           c.decode<std::int64_t>("message_count"), c.decode<std::int64_t>("unread_count"),
                           c.decode<std::string>("last_message_preview"), c.decode<Date>("last_activity_at"),
                           c.decode<Date>("created_at"), c.decodeIfPresent<std::int64_t>("number"));
}

Value Coding<CustomerTicketRow>::encode(const CustomerTicketRow& row, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", row.id);
  c.encode("kind", row.kind);
  c.encode("subject", row.subject);
  c.encode("status", row.status);
  c.encode("message_count", row.messageCount);
  c.encode("unread_count", row.unreadCount);
  c.encode("last_message_preview", row.lastMessagePreview);
  c.encode("last_activity_at", row.lastActivityAt);
  c.encode("created_at", row.createdAt);
  c.encodeIfPresent("number", row.number);
  return c.take();
}

}  // namespace vesk::platform::json
