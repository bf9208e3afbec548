#pragma once

// The system's current notification authorization, read by the app over the
// platform's notification settings; the kit only names the capability.
//
// The caller holds the querier until the task currentAuthorization() handed
// out has ended, so an implementation may count on itself while it runs.

#include "VeskKit/tunnel_control/decisions/SystemNotificationAuthorization.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class NotificationAuthorizationQuerying {
 public:
  NotificationAuthorizationQuerying() = default;
  NotificationAuthorizationQuerying(const NotificationAuthorizationQuerying&) = delete;
  NotificationAuthorizationQuerying& operator=(const NotificationAuthorizationQuerying&) = delete;
  virtual ~NotificationAuthorizationQuerying() = default;

  virtual platform::Task<SystemNotificationAuthorization> currentAuthorization() = 0;
};

}  // namespace vesk
