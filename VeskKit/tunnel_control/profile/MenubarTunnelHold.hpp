#pragma once

// The two system prompts an attempt can wait on: until the user has dealt
// with one, the switch shows it instead of its state.

#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

enum class MenubarTunnelHold {
  // The user must allow the tunnel's system extension in the system settings.
  allowInSystemSettings,
  // The computer must restart to finish installing it.
  restartToFinish,
};

// "menubar_status_allow_extension" or "menubar_status_restart_mac".
VeskStringKey titleKey(MenubarTunnelHold hold);

}  // namespace vesk
