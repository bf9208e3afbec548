#pragma once

// What the app's tunnel switch shows. Every state but signedOut follows from
// a manager status; only the model sets signedOut.

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/tunnel_control/profile/TunnelManagerStatus.hpp"

namespace vesk {

// `protected` is a keyword here, hence the one trailing underscore.
enum class MenubarTunnelState { notProtected, signedOut, connecting, protected_, turningOff };

// invalid and disconnected: notProtected; connecting and reasserting:
// connecting; connected: protected_; disconnecting: turningOff.
MenubarTunnelState menubarTunnelState(TunnelManagerStatus status);

// True exactly for connecting and protected_.
bool isOn(MenubarTunnelState state);

// The switch's title for the state.
VeskStringKey titleKey(MenubarTunnelState state);

}  // namespace vesk
