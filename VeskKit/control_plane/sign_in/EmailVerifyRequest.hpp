#pragma once

// The body of the e-mail verify call ("POST /v1/auth/email-verify"): the
// code the user typed for the code request it belongs to.
//
// JSON form, written in this order: "request_id", "code".

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct EmailVerifyRequest {
  std::string requestID;
  std::string code;

  friend bool operator==(const EmailVerifyRequest&, const EmailVerifyRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<EmailVerifyRequest> {
  static Value encode(const EmailVerifyRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
