#include "VeskKit/tunnel_control/decisions/NotificationSoftAskGate.hpp"

namespace vesk {

bool NotificationSoftAskGate::shouldOpen(SystemNotificationAuthorization status, bool alreadyAsked, bool isConnected) {
  return status == SystemNotificationAuthorization::notDetermined && !alreadyAsked && isConnected;
}

}  // namespace vesk
