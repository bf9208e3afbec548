#include "VeskKit/tunnel_control/profile/MenubarTunnelState.hpp"

namespace vesk {

MenubarTunnelState menubarTunnelState(TunnelManagerStatus status) {
  switch (status) {
    case TunnelManagerStatus::invalid:
    case TunnelManagerStatus::disconnected: return MenubarTunnelState::notProtected;
    case TunnelManagerStatus::connecting:
    case TunnelManagerStatus::reasserting: return MenubarTunnelState::connecting;
    case TunnelManagerStatus::connected: return MenubarTunnelState::protected_;
    case TunnelManagerStatus::disconnecting: return MenubarTunnelState::turningOff;
  }
  __builtin_unreachable();
}

bool isOn(MenubarTunnelState state) {
  return state == MenubarTunnelState::connecting || state == MenubarTunnelState::protected_;
}

VeskStringKey titleKey(MenubarTunnelState state) {
  switch (state) {
    case MenubarTunnelState::notProtected:
    case MenubarTunnelState::signedOut: return VeskStringKey::dt_home_status_disconnected;
    case MenubarTunnelState::connecting: return VeskStringKey::dt_home_status_connecting;
    case MenubarTunnelState::protected_: return VeskStringKey::dt_home_status_connected;
    case MenubarTunnelState::turningOff: return VeskStringKey::dt_home_status_disconnecting;
  }
  __builtin_unreachable();
}

}  // namespace vesk
