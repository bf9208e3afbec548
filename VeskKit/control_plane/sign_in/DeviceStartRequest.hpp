#pragma once

// The body of the device-start call ("POST /v1/auth/device-start"), which
// asks the control plane for a user code to show on a device without a
// convenient keyboard.
//
// JSON form, in this order: "device_pubkey", "platform", "device_class",
// "device_label", "app_version", "nonce". The four texts without an
// optional are required when read; "device_label" and "nonce" may be
// missing or null, and are left out when absent.

#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct DeviceStartRequest {
  // The device key's public key in the hexadecimal form the device grant
  // sends.
  std::string devicePubkey;
  // A DeviceGrantPlatform word.
  std::string platform;
  // The device class word ("tv" for the device grant).
  std::string deviceClass;
  std::optional<std::string> deviceLabel;
  std::string appVersion;
  // Absent for a new grant; when the code of a running grant is rotated,
  // the nonce of that grant's device-start answer.
  std::optional<std::string> nonce;

  friend bool operator==(const DeviceStartRequest&, const DeviceStartRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<DeviceStartRequest> {
  static DeviceStartRequest decode(const Decoder& d);
  static Value encode(const DeviceStartRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
