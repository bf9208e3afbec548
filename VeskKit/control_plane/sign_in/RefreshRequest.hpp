#pragma once

// The body of the signed refresh call ("POST /v1/auth/refresh").
//
// JSON form, written in this order: "refresh_token".

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct RefreshRequest {
  std::string refreshToken;

  friend bool operator==(const RefreshRequest&, const RefreshRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<RefreshRequest> {
  static Value encode(const RefreshRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
