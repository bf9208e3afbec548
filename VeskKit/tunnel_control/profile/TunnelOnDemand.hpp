#pragma once

// The VPN profile's connect-on-demand setting: whether the system may bring
// the tunnel up by itself, and the rules it walks to decide.

#include <vector>

#include "VeskKit/foundations/TrustedNetworkRules.hpp"

namespace vesk {

struct TunnelOnDemand {
  bool enabled;
  // In the order the system walks them; order matters for equality.
  std::vector<TrustedNetworkRules::Rule> rules;

  // Disarmed, with no rules.
  static const TunnelOnDemand off;

  friend bool operator==(const TunnelOnDemand&, const TunnelOnDemand&) = default;
};

inline const TunnelOnDemand TunnelOnDemand::off{false, {}};

}  // namespace vesk
