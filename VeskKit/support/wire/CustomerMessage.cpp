#include "VeskKit/support/wire/CustomerMessage.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

CustomerMessage::CustomerMessage(std::string id, std::string author, std::string body, Date createdAt)
    : id(std::move(id)), author(std::move(author)), body(std::move(body)), createdAt(createdAt) {}

bool operator==(const CustomerMessage& a, const CustomerMessage& b) {
  using platform::text::sameText;
  return sameText(a.id, b.id) && sameText(a.author, b.author) && sameText(a.body, b.body) && a.createdAt == b.createdAt;
}

}  // namespace vesk

namespace vesk::platform::json {

CustomerMessage Coding<CustomerMessage>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return CustomerMessage(c.decode<std::string>("id"), c.decode<std::string>("author"), c.decode<std::string>("body"),
                         c.decode<Date>("created_at"));
}

Value Coding<CustomerMessage>::encode(const CustomerMessage& message, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", message.id);
  c.encode("author", message.author);
  c.encode("body", message.body);
  c.encode("created_at", message.createdAt);
  return c.take();
}

}  // namespace vesk::platform::json
