#pragma once

// How control-plane traffic is to travel: straight to the control plane, or
// through the tunnel. No component of the kit asks; it is published for the
// app.

namespace vesk {

enum class ControlPlaneRouting { direct, throughTunnel };

// `direct` while the kill switch is engaged, `throughTunnel` otherwise.
constexpr ControlPlaneRouting requiredControlPlaneRouting(bool killSwitchEngaged) {
  return killSwitchEngaged ? ControlPlaneRouting::direct : ControlPlaneRouting::throughTunnel;
}

}  // namespace vesk
