#pragma once

// One ticket in the signed-in user's ticket list.
//
// JSON form: "id", "kind" (free text: any word is taken), "subject",
// "status" (read leniently, SupportTicketStatus), "message_count",
// "unread_count" (64-bit integers), "last_message_preview",
// "last_activity_at", "created_at" (RFC 3339 text) are required; "number"
// (64-bit integer) is optional, read as absent when missing or null and
// left out when absent. Written in that order.

#include <cstdint>
#include <optional>
#include <string>

#include "VeskKit/support/wire/SupportTicketStatus.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct CustomerTicketRow {
  std::string id;
  std::string kind;
  std::string subject;
  SupportTicketStatus status;
  std::int64_t messageCount;
  std::int64_t unreadCount;
  std::string lastMessagePreview;
  Date lastActivityAt;
  Date createdAt;
  // The number shown to the user; see ticketNumberLabel.
  std::optional<std::int64_t> number;

  CustomerTicketRow(std::string id, std::string kind, std::string subject, SupportTicketStatus status,
                    std::int64_t messageCount, std::int64_t unreadCount, std::string lastMessagePreview,
                    Date lastActivityAt, Date createdAt, std::optional<std::int64_t> number = std::nullopt);

  // Member by member, texts as Unicode text, dates by instant.
  friend bool operator==(const CustomerTicketRow& a, const CustomerTicketRow& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CustomerTicketRow> {
  static CustomerTicketRow decode(const Decoder& d);
  static Value encode(const CustomerTicketRow& row, const Encoder& e);
};

}  // namespace vesk::platform::json
