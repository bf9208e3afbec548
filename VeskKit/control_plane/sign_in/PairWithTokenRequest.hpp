#pragma once

// The body of the pair-with-token call ("POST /v1/auth/pair-with-token"),
// which exchanges a verification token for the pairing that start-pairing
// opened.
//
// JSON form, written in this order: "verification_token", "pairing_code",
// "device_label", "device_class".
// Absent members are left out, never written as null.

#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct PairWithTokenRequest {
  std::string verificationToken;
  std::string pairingCode;
  std::optional<std::string> deviceLabel;
  std::optional<std::string> deviceClass;

  friend bool operator==(const PairWithTokenRequest&, const PairWithTokenRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<PairWithTokenRequest> {
  static Value encode(const PairWithTokenRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
