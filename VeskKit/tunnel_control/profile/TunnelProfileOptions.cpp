#include "VeskKit/tunnel_control/profile/TunnelProfileOptions.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

TunnelProfileOptions TunnelProfileOptions::standard(const std::optional<std::string>& appBundleIdentifier,
                                                    bool killSwitchEnabled, bool lanBypassRequested) {
  return TunnelProfileOptions{
      .providerBundleIdentifier = appBundleIdentifier.value_or("app.vesk") + ".PacketTunnel",
      .serverAddress = "Vesk VPN",
      .localizedDescription = "Vesk VPN",
      .killSwitch = KillSwitchConfiguration::resolve(killSwitchEnabled, lanBypassRequested),
      .configReference = std::nullopt,
      .onDemand = TunnelOnDemand::off,
  };
}

bool operator==(const TunnelProfileOptions& a, const TunnelProfileOptions& b) {
  return platform::text::sameText(a.providerBundleIdentifier, b.providerBundleIdentifier) &&
         platform::text::sameText(a.serverAddress, b.serverAddress) &&
         platform::text::sameText(a.localizedDescription, b.localizedDescription) && a.killSwitch == b.killSwitch &&
         a.configReference == b.configReference && a.onDemand == b.onDemand;
}

}  // namespace vesk
