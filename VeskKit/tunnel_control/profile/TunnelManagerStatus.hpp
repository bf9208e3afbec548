#pragma once

// The VPN connection statuses the app's tunnel manager reports, after the
// platform's statuses of the same names.

namespace vesk {

enum class TunnelManagerStatus {
  // No usable VPN profile.
  invalid,
  disconnected,
  connecting,
  connected,
  reasserting,
  disconnecting,
};

}  // namespace vesk
