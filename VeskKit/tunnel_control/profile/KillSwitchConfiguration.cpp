#include "VeskKit/tunnel_control/profile/KillSwitchConfiguration.hpp"

namespace vesk {

KillSwitchConfiguration KillSwitchConfiguration::resolve(bool killSwitchEnabled, bool lanBypassRequested) {
  return KillSwitchConfiguration{
      .includeAllNetworks = killSwitchEnabled,
      .excludeLocalNetworks = lanBypassRequested,
      .excludeCellularServices = true,
      .excludeAPNs = true,
      .excludeDeviceCommunication = true,
      .enforceRoutes = false,
  };
}

}  // namespace vesk
