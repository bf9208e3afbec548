#include "VeskKit/support/wire/SupportErrorEnvelope.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

bool operator==(const SupportErrorEnvelope& a, const SupportErrorEnvelope& b) {
  return platform::text::sameText(a.error, b.error);
}

}  // namespace vesk

namespace vesk::platform::json {

SupportErrorEnvelope Coding<SupportErrorEnvelope>::decode(const Decoder& d) {
  return SupportErrorEnvelope(d.keyed().decode<std::string>("error"));
}

Value Coding<SupportErrorEnvelope>::encode(const SupportErrorEnvelope& envelope, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("error", envelope.error);
  return c.take();
}

}  // namespace vesk::platform::json
