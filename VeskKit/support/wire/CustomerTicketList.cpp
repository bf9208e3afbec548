#include "VeskKit/support/wire/CustomerTicketList.hpp"

namespace vesk::platform::json {

CustomerTicketList Coding<CustomerTicketList>::decode(const Decoder& d) {
  return CustomerTicketList(d.keyed().decode<std::vector<CustomerTicketRow>>("tickets"));
}

Value Coding<CustomerTicketList>::encode(const CustomerTicketList& list, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("tickets", list.tickets);
  return c.take();
}

}  // namespace vesk::platform::json
