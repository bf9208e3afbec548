#pragma once

// The body of the pending, approve and deny calls: the code the new device
// shows, either the pairing code of a device link or the user code of a
// device grant. The code is sent exactly as given (no case change, no
// separator handling).
//
// JSON form: "pairing_code", then "user_code"; the one that is absent is
// left out, so either constructor gives a one-member object. Written only.

#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct CrossDeviceApproveRequest {
  std::optional<std::string> pairingCode;
  std::optional<std::string> userCode;

  static CrossDeviceApproveRequest withPairingCode(std::string pairingCode) {
    return CrossDeviceApproveRequest{std::move(pairingCode), std::nullopt};
  }
  static CrossDeviceApproveRequest withUserCode(std::string userCode) {
    return CrossDeviceApproveRequest{std::nullopt, std::move(userCode)};
  }

  friend bool operator==(const CrossDeviceApproveRequest&, const CrossDeviceApproveRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CrossDeviceApproveRequest> {
  static Value encode(const CrossDeviceApproveRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
