#pragma once

// The body of the revoke call ("POST /v1/auth/revoke"): the refresh token to
// revoke and the reason's word.
//
// JSON form, written in this order: "refresh_token", "reason"; both required
// when read.
//
// The token never prints: the description and the debugger's view show
// "<redacted>" in its place, and there is no other printing path.

#include <ostream>
#include <string>

#include "VeskKit/control_plane/session/SessionRevokeReason.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"

namespace vesk {

struct SessionRevokeRequest {
  std::string refreshToken;
  // The raw value of a SessionRevokeReason (as read, any word).
  std::string reason;

  SessionRevokeRequest() = default;
  SessionRevokeRequest(std::string refreshToken, SessionRevokeReason reason)
      : refreshToken(std::move(refreshToken)), reason(rawValue(reason)) {}

  // "SessionRevokeRequest(refreshToken: <redacted>, reason: user)".
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // A structure: refreshToken as "<redacted>", then reason.
  platform::Mirror customMirror() const;

  friend bool operator==(const SessionRevokeRequest&, const SessionRevokeRequest&) = default;
};

// Writes the description.
std::ostream& operator<<(std::ostream& out, const SessionRevokeRequest& request);

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SessionRevokeRequest> {
  static SessionRevokeRequest decode(const Decoder& d);
  static Value encode(const SessionRevokeRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
