#include "VeskKit/support/wire/SupportReplyRequest.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

SupportReplyRequest::SupportReplyRequest(std::string body) : body(std::move(body)) {}

bool operator==(const SupportReplyRequest& a, const SupportReplyRequest& b) {
  return platform::text::sameText(a.body, b.body);
}

}  // namespace vesk

namespace vesk::platform::json {

SupportReplyRequest Coding<SupportReplyRequest>::decode(const Decoder& d) {
  return SupportReplyRequest(d.keyed().decode<std::string>("body"));
}

Value Coding<SupportReplyRequest>::encode(const SupportReplyRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("body", request.body);
  return c.take();
}

}  // namespace vesk::platform::json
