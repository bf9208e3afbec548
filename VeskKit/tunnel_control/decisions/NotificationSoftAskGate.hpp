#pragma once

// When the app's own notification prompt (the soft ask, shown before the
// system's one-time prompt) may open: once, while the system has not asked
// yet, and only while the tunnel is connected.

#include "VeskKit/tunnel_control/decisions/SystemNotificationAuthorization.hpp"

namespace vesk {

struct NotificationSoftAskGate {
  NotificationSoftAskGate() = delete;

  static bool shouldOpen(SystemNotificationAuthorization status, bool alreadyAsked, bool isConnected);
};

}  // namespace vesk
