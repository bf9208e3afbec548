#pragma once

// The control plane's answer to the revoke call: its status word.
//
// JSON form: "status", required when read; other members are ignored.

#include <string>

#include "VeskKit/control_plane/session/SessionRevokeStatus.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct SessionRevokeResponse {
  std::string status;

  // The status of the word.
  SessionRevokeStatus outcome() const { return SessionRevokeStatus(status); }

  friend bool operator==(const SessionRevokeResponse&, const SessionRevokeResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SessionRevokeResponse> {
  static SessionRevokeResponse decode(const Decoder& d);
  static Value encode(const SessionRevokeResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
