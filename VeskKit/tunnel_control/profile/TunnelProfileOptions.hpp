#pragma once

// What the tunnel manager saves as the VPN profile. Two values are equal only
// when every field is: the texts as Unicode text, the configuration reference
// byte for byte (a new reference makes the options differ), the on-demand
// rules element by element in order.

#include <optional>
#include <string>

#include "VeskKit/tunnel_control/profile/KillSwitchConfiguration.hpp"
#include "VeskKit/tunnel_control/profile/TunnelOnDemand.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

struct TunnelProfileOptions {
  // The packet-tunnel provider extension's bundle identifier.
  std::string providerBundleIdentifier;
  // The server text the system shows for the profile.
  std::string serverAddress;
  // The profile's name as the system shows it.
  std::string localizedDescription;
  KillSwitchConfiguration killSwitch;
  // The keychain persistent reference through which the tunnel provider finds
  // the stored configuration blob.
  std::optional<platform::Bytes> configReference;
  TunnelOnDemand onDemand;

  // The product's profile: "<identifier or app.vesk>.PacketTunnel", named
  // "Vesk VPN", with the kill-switch flags of the two settings, no
  // configuration reference and on-demand off.
  static TunnelProfileOptions standard(const std::optional<std::string>& appBundleIdentifier, bool killSwitchEnabled,
                                       bool lanBypassRequested);

  friend bool operator==(const TunnelProfileOptions& a, const TunnelProfileOptions& b);
};

}  // namespace vesk
