#pragma once

// The control plane's answer to the device-start call: the long poll's key,
// the code to show and where to approve it, and three timings in seconds
// counted from when the answer arrived. Timings are read as sent, never
// range-checked here: DeviceGrantSchedule decides what to do with them.
//
// JSON form: all eight members are required when read; written in the order
// "nonce", "interval", "pairing_code", "user_code", "verification_uri",
// "verification_uri_complete", "expires_in", "rotate_in".

#include <cstdint>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct DeviceStartResponse {
  // The key of the wait-for-pairing long poll.
  std::string nonce;
  std::string pairingCode;
  // The code shown to the user and approved on another device.
  std::string userCode;
  std::string verificationURI;
  std::string verificationURIComplete;
  // The code's lifetime.
  std::int64_t expiresIn = 0;
  // When the code should be replaced.
  std::int64_t rotateIn = 0;
  // The polling interval.
  std::int64_t interval = 0;

  friend bool operator==(const DeviceStartResponse&, const DeviceStartResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<DeviceStartResponse> {
  static DeviceStartResponse decode(const Decoder& d);
  static Value encode(const DeviceStartResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
