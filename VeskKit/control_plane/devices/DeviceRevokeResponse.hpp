#pragma once

// The control plane's answer to both revoke calls: its status word and how
// many devices it revoked, handed to the caller as sent (no word is
// interpreted here).
//
// JSON form: "status", "count" (a 64-bit signed integer), both required.
// Read only.

#include <cstdint>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct DeviceRevokeResponse {
  std::string status;
  std::int64_t count = 0;

  friend bool operator==(const DeviceRevokeResponse&, const DeviceRevokeResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<DeviceRevokeResponse> {
  static DeviceRevokeResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
