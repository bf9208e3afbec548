#pragma once

// The answer of the ticket-list call. JSON form: "tickets", a required array
// of CustomerTicketRow kept in the order received; one row that does not
// read fails the whole list.

#include <vector>

#include "VeskKit/support/wire/CustomerTicketRow.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct CustomerTicketList {
  std::vector<CustomerTicketRow> tickets;

  explicit CustomerTicketList(std::vector<CustomerTicketRow> tickets) : tickets(std::move(tickets)) {}

  friend bool operator==(const CustomerTicketList&, const CustomerTicketList&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CustomerTicketList> {
  static CustomerTicketList decode(const Decoder& d);
  static Value encode(const CustomerTicketList& list, const Encoder& e);
};

}  // namespace vesk::platform::json
