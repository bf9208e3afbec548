#pragma once

// The control plane's answer to the invitation call: an invitation a new
// device can redeem, and the text the signed-in device shows as a QR code.
// Both texts are secrets: the description and the debugger's view show
// "<redacted>" in their place, and there is no other printing path.
//
// JSON form: "invite_token", "expires_at" (RFC 3339 text), "qr_payload", all
// required; read only.

#include <ostream>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"

namespace vesk {

struct CrossDeviceInvite {
  std::string inviteToken;
  Date expiresAt;
  std::string qrPayload;

  // "CrossDeviceInvite(inviteToken: <redacted>, expiresAt: 2030-03-17
  // 17:46:40 +0000, qrPayload: <redacted>)"
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // A structure: inviteToken "<redacted>", expiresAt, qrPayload "<redacted>".
  platform::Mirror customMirror() const;

  friend bool operator==(const CrossDeviceInvite&, const CrossDeviceInvite&) = default;
};

// Writes the description, so that no stream ever shows the secrets.
std::ostream& operator<<(std::ostream& out, const CrossDeviceInvite& invite);

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CrossDeviceInvite> {
  static CrossDeviceInvite decode(const Decoder& d);
};

}  // namespace vesk::platform::json
