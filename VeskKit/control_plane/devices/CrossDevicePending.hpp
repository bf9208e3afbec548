#pragma once

// Who is waiting for this device's approval: the asking device's platform,
// label and class, its user code when it signs in by a device grant, and
// when it asked.
//
// JSON form: "platform", "device_label", "device_class", "user_code",
// "requested_at" (RFC 3339 text); "user_code" may be missing or null, the
// others are required. Read only.

#include <optional>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct CrossDevicePending {
  std::string platform;
  std::string deviceLabel;
  std::string deviceClass;
  std::optional<std::string> userCode;
  Date requestedAt;

  // The label, or nothing when it is empty.
  std::optional<std::string> labelIfAny() const {
    if (deviceLabel.empty()) return std::nullopt;
    return deviceLabel;
  }

  friend bool operator==(const CrossDevicePending&, const CrossDevicePending&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CrossDevicePending> {
  static CrossDevicePending decode(const Decoder& d);
};

}  // namespace vesk::platform::json
