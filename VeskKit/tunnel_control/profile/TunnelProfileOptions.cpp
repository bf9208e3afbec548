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
  using platform::text::sameText;
  return sameText(a.providerBundleIdentifier, b.providerBundleIdentifier) &&
         sameText(a.serverAddress, b.serverAddress) && sameText(a.localizedDescription, b.localizedDescription) &&
         a.killSwitch == b.killSwitch && a.configReference == b.configReference && a.onDemand == b.onDemand;
}

}  // namespace vesk
