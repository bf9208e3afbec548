#pragma once

// What a disconnect does to the on-demand rules: pause them for the network
// the device is on (so the system does not bring the VPN straight back up),
// or disarm them altogether.

#include <optional>
#include <string>

#include "VeskKit/foundations/TrustedNetworkRules.hpp"

namespace vesk {

class DisconnectOnDemandPlan {
 public:
  static DisconnectOnDemandPlan pause(TrustedNetworkRules::Pause pause) { return DisconnectOnDemandPlan(std::move(pause)); }
  static DisconnectOnDemandPlan disarm() { return DisconnectOnDemandPlan(std::nullopt); }

  // With automatic connection on: a pause for the current Wi-Fi name
  // (trimmed) when there is a non-blank one, else for the Wi-Fi or cellular
  // interface; disarm for any other interface, none, or automatic connection
  // off.
  static DisconnectOnDemandPlan decide(bool preferenceOn, const std::optional<std::string>& currentSsid,
                                       std::optional<TrustedNetworkRules::InterfaceMatch> interface);

  bool isDisarm() const { return !pause_; }
  // The pause of a pause plan; nothing for disarm.
  const std::optional<TrustedNetworkRules::Pause>& pauseValue() const { return pause_; }

  friend bool operator==(const DisconnectOnDemandPlan&, const DisconnectOnDemandPlan&) = default;

 private:
  explicit DisconnectOnDemandPlan(std::optional<TrustedNetworkRules::Pause> pause) : pause_(std::move(pause)) {}

  std::optional<TrustedNetworkRules::Pause> pause_;
};

}  // namespace vesk
