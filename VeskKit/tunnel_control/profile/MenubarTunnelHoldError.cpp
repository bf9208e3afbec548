#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"

namespace vesk {

const char* MenubarTunnelHoldError::what() const noexcept {
  switch (hold) {
    case MenubarTunnelHold::allowInSystemSettings: return "MenubarTunnelHoldError(hold: allowInSystemSettings)";
    case MenubarTunnelHold::restartToFinish: return "MenubarTunnelHoldError(hold: restartToFinish)";
  }
  __builtin_unreachable();
}

}  // namespace vesk
