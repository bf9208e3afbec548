#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"

namespace vesk {

WidgetPresentation WidgetPresentation::resolve(const WidgetSnapshot& snapshot) {
  WidgetPresentation p;
  if (!snapshot.signedIn) {
    p.headline = VeskStringKey::widget_status_signed_out;
    return p;
  }
  switch (snapshot.status) {
    case TunnelStateKind::disconnected:
    case TunnelStateKind::disconnecting:
    case TunnelStateKind::failed:
      p.headline = VeskStringKey::dt_home_status_disconnected;
      p.action = Action::connect;
      break;
    case TunnelStateKind::connecting:
      p.headline = VeskStringKey::dt_home_status_connecting;
      p.action = Action::disconnect;
      break;
    case TunnelStateKind::connected:
    case TunnelStateKind::reconnecting:
      p.headline = VeskStringKey::dt_home_status_connected;
      p.action = Action::disconnect;
      p.showsArc = true;
      p.isProtected = true;
      break;
  }
  // Without a plan there is nothing to connect with: the app has to be opened.
  if (p.action == Action::connect && snapshot.plan == WidgetSnapshot::Plan::none) p.action = Action::openApp;
  p.city = snapshot.city;
  p.country = snapshot.country;
  p.countryCode = snapshot.countryCode;
  return p;
}

}  // namespace vesk
