#pragma once

// The system's notification authorization, case for case as the platform
// reports it.

namespace vesk {

enum class SystemNotificationAuthorization {
  // The system has not asked the user yet.
  notDetermined,
  denied,
  authorized,
  // Quiet delivery without asking.
  provisional,
  // Granted for a limited time.
  ephemeral,
};

}  // namespace vesk
