#pragma once

// The control plane's answer to the approve call: the device just paired to
// the account.
//
// JSON form: "device_id", "platform", "paired_at" (RFC 3339 text), all
// required. Read only.

#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct CrossDeviceApproved {
  std::string deviceID;
  std::string platform;
  Date pairedAt;

  friend bool operator==(const CrossDeviceApproved&, const CrossDeviceApproved&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CrossDeviceApproved> {
  static CrossDeviceApproved decode(const Decoder& d);
};

}  // namespace vesk::platform::json
