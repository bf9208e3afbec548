#pragma once

// One ticket with its thread: the answer of the detail, reply, close and
// reopen calls.
//
// JSON form: "id", "kind" (free text), "subject", "status" (read
// leniently, SupportTicketStatus), "created_at" (RFC 3339 text) and
// "messages" (an array of CustomerMessage kept in the order received; one
// message that does not read fails the whole ticket) are required; "number"
// (64-bit integer) is optional, read as absent when missing or null and
// left out when absent. Written in that order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/support/wire/CustomerMessage.hpp"
#include "VeskKit/support/wire/SupportTicketStatus.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct CustomerTicketDetail {
  std::string id;
  std::string kind;
  std::string subject;
  SupportTicketStatus status;
  Date createdAt;
  std::vector<CustomerMessage> messages;
  std::optional<std::int64_t> number;

  CustomerTicketDetail(std::string id, std::string kind, std::string subject, SupportTicketStatus status,
                       Date createdAt, std::vector<CustomerMessage> messages,
                       std::optional<std::int64_t> number = std::nullopt);

  // Member by member, texts as Unicode text, dates by instant.
  friend bool operator==(const CustomerTicketDetail& a, const CustomerTicketDetail& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CustomerTicketDetail> {
  static CustomerTicketDetail decode(const Decoder& d);
  static Value encode(const CustomerTicketDetail& detail, const Encoder& e);
};

}  // namespace vesk::platform::json
