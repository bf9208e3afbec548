#include "VeskKit/support/wire/SupportContactResponse.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

SupportContactResponse::SupportContactResponse(std::string id, Date receivedAt)
    : id(std::move(id)), receivedAt(receivedAt) {}

bool operator==(const SupportContactResponse& a, const SupportContactResponse& b) {
  return platform::text::sameText(a.id, b.id) && a.receivedAt == b.receivedAt;
}

}  // namespace vesk

namespace vesk::platform::json {

SupportContactResponse Coding<SupportContactResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return SupportContactResponse(c.decode<std::string>("id"), c.decode<Date>("received_at"));
}

Value Coding<SupportContactResponse>::encode(const SupportContactResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", response.id);
  c.encode("received_at", response.receivedAt);
  return c.take();
}

}  // namespace vesk::platform::json
