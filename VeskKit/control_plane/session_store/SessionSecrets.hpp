#pragma once

// The session of a signed-in device: the access token sent as the bearer of
// every signed-in call, the refresh token, both expiries, and the ids of the
// account and of this device.
//
// The tokens never print: the description and the debugger's view show
// "<redacted>" in their place, and there is no other printing path.
//
// JSON form (the stored session): "jwt", "refresh_token", "expires_at",
// "refresh_expires_at", "user_id", "device_id", all required when read; the
// two dates are RFC 3339 text (VeskJSON's coders: written with
// milliseconds, read with or without a fraction).

#include <ostream>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"

namespace vesk {

struct SessionSecrets {
  std::string jwt;
  std::string refreshToken;
  Date expiresAt;
  Date refreshExpiresAt;
  std::string userID;
  std::string deviceID;

  // An access token with this many seconds or less to live is due for a
  // refresh.
  static constexpr double refreshSkew = 60;

  // True when expiresAt is not later than now + refreshSkew.
  bool needsRefresh(Date now) const { return !(expiresAt > now.addingTimeInterval(refreshSkew)); }
  // True when refreshExpiresAt is not later than now: the session can no
  // longer be refreshed.
  bool isUnrecoverable(Date now) const { return !(refreshExpiresAt > now); }

  // "SessionSecrets(jwt: <redacted>, refreshToken: <redacted>, expiresAt:
  // 2030-03-17 17:46:40 +0000, refreshExpiresAt: ..., userID: u, deviceID: d)"
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // A structure: jwt and refreshToken as "<redacted>", then expiresAt,
  // refreshExpiresAt, userID and deviceID.
  platform::Mirror customMirror() const;

  friend bool operator==(const SessionSecrets&, const SessionSecrets&) = default;
};

// Writes the description, so that no stream (a test's failure message
// included) ever shows a token.
std::ostream& operator<<(std::ostream& out, const SessionSecrets& session);

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SessionSecrets> {
  static SessionSecrets decode(const Decoder& d);
  static Value encode(const SessionSecrets& session, const Encoder& e);
};

}  // namespace vesk::platform::json
