#pragma once

// The body of the e-mail start call ("POST /v1/auth/email-start"), which asks
// the control plane to mail a sign-in code to the address.
//
// JSON form, written in this order: "email".

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct EmailStartRequest {
  std::string email;

  friend bool operator==(const EmailStartRequest&, const EmailStartRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<EmailStartRequest> {
  static Value encode(const EmailStartRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
