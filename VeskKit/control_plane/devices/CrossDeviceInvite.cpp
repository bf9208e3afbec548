#include "VeskKit/control_plane/devices/CrossDeviceInvite.hpp"

#include <fmt/format.h>

namespace vesk {

std::string CrossDeviceInvite::description() const {
  return fmt::format("CrossDeviceInvite(inviteToken: {0}, expiresAt: {1}, qrPayload: {0})", platform::redacted,
                     expiresAt.description());
}

platform::Mirror CrossDeviceInvite::customMirror() const {
  const std::string hidden(platform::redacted);
  return {platform::Mirror::DisplayStyle::structure,
          {{"inviteToken", hidden}, {"expiresAt", expiresAt.description()}, {"qrPayload", hidden}}};
}

std::ostream& operator<<(std::ostream& out, const CrossDeviceInvite& invite) { return out << invite.description(); }

}  // namespace vesk

namespace vesk::platform::json {

CrossDeviceInvite Coding<CrossDeviceInvite>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  CrossDeviceInvite invite;
  invite.inviteToken = c.decode<std::string>("invite_token");
  invite.expiresAt = c.decode<Date>("expires_at");
  invite.qrPayload = c.decode<std::string>("qr_payload");
  return invite;
}

}  // namespace vesk::platform::json
