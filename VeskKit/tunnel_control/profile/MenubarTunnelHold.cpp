#include "VeskKit/tunnel_control/profile/MenubarTunnelHold.hpp"

namespace vesk {

VeskStringKey titleKey(MenubarTunnelHold hold) {
  switch (hold) {
    case MenubarTunnelHold::allowInSystemSettings: return VeskStringKey::menubar_status_allow_extension;
    case MenubarTunnelHold::restartToFinish: return VeskStringKey::menubar_status_restart_mac;
  }
  __builtin_unreachable();
}

}  // namespace vesk
