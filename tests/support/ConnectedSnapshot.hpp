#pragma once

// The widget snapshot of a signed-in, subscribed user whose tunnel is
// connected to Falkenstein, Germany, in the teal accent: what the app writes
// for the widget in the common case. Tests change the members they are about.

#include "VeskKit/widget_snapshot/WidgetSnapshot.hpp"
#include "platform/core/Date.hpp"

namespace vesk::testing {

inline WidgetSnapshot connectedSnapshot(Date updatedAt) {
  WidgetSnapshot s;
  s.status = TunnelStateKind::connected;
  s.city = "Falkenstein";
  s.country = "Germany";
  s.countryCode = "DE";
  s.plan = WidgetSnapshot::Plan::subscribed;
  s.signedIn = true;
  s.updatedAt = updatedAt;
  s.accent = VeskAccent::teal;
  return s;
}

}  // namespace vesk::testing
