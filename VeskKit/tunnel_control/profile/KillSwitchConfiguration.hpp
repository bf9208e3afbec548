#pragma once

// The routing and bypass flags of the VPN profile, each named after the
// profile setting it stands for.

namespace vesk {

struct KillSwitchConfiguration {
  // Route all traffic through the tunnel: the kill switch proper.
  bool includeAllNetworks;
  bool excludeLocalNetworks;
  bool excludeCellularServices;
  bool excludeAPNs;
  bool excludeDeviceCommunication;
  // Force the tunnel's routes over local ones.
  bool enforceRoutes;

  // The flags for the user's two settings. The LAN bypass is honoured with
  // the kill switch off too; carrier services, push and attached devices
  // always bypass, and routes are never forced.
  static KillSwitchConfiguration resolve(bool killSwitchEnabled, bool lanBypassRequested);

  friend bool operator==(const KillSwitchConfiguration&, const KillSwitchConfiguration&) = default;
};

}  // namespace vesk
