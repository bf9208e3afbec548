#pragma once

// The body of the reply call. JSON form: "body", a required string. The
// text goes as the user wrote it; SupportLimits::replyBodyRunes is the
// server's to enforce.

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct SupportReplyRequest {
  std::string body;

  explicit SupportReplyRequest(std::string body);

  // As Unicode text.
  friend bool operator==(const SupportReplyRequest& a, const SupportReplyRequest& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SupportReplyRequest> {
  static SupportReplyRequest decode(const Decoder& d);
  static Value encode(const SupportReplyRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
