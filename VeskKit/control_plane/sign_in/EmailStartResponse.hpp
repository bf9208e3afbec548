#pragma once

// The control plane's answer to the e-mail start call.
//
// JSON form: "request_id", "expires_at", every one required (a missing member,
// a null or another JSON type fails the whole answer); other members are
// ignored.

#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct EmailStartResponse {
  // Names the code that was sent; the verify call sends it back.
  std::string requestID;
  // When the sent code expires, as the server says.
  Date expiresAt;

  friend bool operator==(const EmailStartResponse&, const EmailStartResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<EmailStartResponse> {
  static EmailStartResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
