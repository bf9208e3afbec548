#pragma once

// The control plane's answer to the revoke call: its status word.
//
// JSON form: "status", required; other members are ignored. Read only.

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
};

}  // namespace vesk::platform::json
