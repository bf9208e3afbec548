#pragma once

// Thrown by the app's tunnel manager or configuration provider when an
// attempt cannot go on until the user has dealt with a system prompt. The
// model finds it among the errors that end an attempt and shows the hold.

#include <exception>

#include "VeskKit/tunnel_control/profile/MenubarTunnelHold.hpp"

namespace vesk {

class MenubarTunnelHoldError : public std::exception {
 public:
  explicit MenubarTunnelHoldError(MenubarTunnelHold hold) : hold(hold) {}

  // "MenubarTunnelHoldError(hold: allowInSystemSettings)" or
  // "MenubarTunnelHoldError(hold: restartToFinish)".
  const char* what() const noexcept override;

  friend bool operator==(const MenubarTunnelHoldError& a, const MenubarTunnelHoldError& b) {
    return a.hold == b.hold;
  }

  MenubarTunnelHold hold;
};

}  // namespace vesk
