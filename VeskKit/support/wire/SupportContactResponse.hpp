#pragma once

// The receipt of a contact call: the new ticket's id and when the control
// plane took it.
//
// JSON form: "id" (string) and "received_at" (RFC 3339 text), both required.

#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct SupportContactResponse {
  std::string id;
  Date receivedAt;

  SupportContactResponse(std::string id, Date receivedAt);

  // The id as Unicode text, the date by instant.
  friend bool operator==(const SupportContactResponse& a, const SupportContactResponse& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SupportContactResponse> {
  static SupportContactResponse decode(const Decoder& d);
  static Value encode(const SupportContactResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
