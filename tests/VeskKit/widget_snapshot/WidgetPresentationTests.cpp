#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Action = WidgetPresentation::Action;
using Plan = WidgetSnapshot::Plan;

WidgetSnapshot signedIn(TunnelStateKind status, Plan plan) {
  WidgetSnapshot s;
  s.status = status;
  s.plan = plan;
  s.signedIn = true;
  s.city = " Falkenstein";
  s.country = "Germany";
  s.countryCode = "de";
  return s;
}

TEST(WidgetPresentation, SignedInTable) {
  struct Case {
    TunnelStateKind status;
    Plan plan;
    VeskStringKey headline;
    Action action;
    bool protects;
  };
  const Case cases[] = {
      {TunnelStateKind::disconnected, Plan::subscribed, VeskStringKey::dt_home_status_disconnected, Action::connect, false},
      {TunnelStateKind::disconnecting, Plan::subscribed, VeskStringKey::dt_home_status_disconnected, Action::connect, false},
      {TunnelStateKind::failed, Plan::unknown, VeskStringKey::dt_home_status_disconnected, Action::connect, false},
      {TunnelStateKind::failed, Plan::none, VeskStringKey::dt_home_status_disconnected, Action::openApp, false},
      {TunnelStateKind::disconnected, Plan::none, VeskStringKey::dt_home_status_disconnected, Action::openApp, false},
      {TunnelStateKind::connecting, Plan::none, VeskStringKey::dt_home_status_connecting, Action::disconnect, false},
      {TunnelStateKind::connected, Plan::none, VeskStringKey::dt_home_status_connected, Action::disconnect, true},
      {TunnelStateKind::reconnecting, Plan::subscribed, VeskStringKey::dt_home_status_connected, Action::disconnect, true},
  };
  for (const Case& c : cases) {
    const auto p = WidgetPresentation::resolve(signedIn(c.status, c.plan));
    EXPECT_EQ(p.headline, c.headline);
    EXPECT_EQ(p.action, c.action);
    EXPECT_EQ(p.showsArc, c.protects);
    EXPECT_EQ(p.isProtected, c.protects);
    EXPECT_EQ(p.city, " Falkenstein");  // copied unchanged
    EXPECT_EQ(p.countryCode, "de");
  }
}

TEST(WidgetPresentation, SignedOutIsFixedWhateverElseIsStored) {
  WidgetSnapshot s = signedIn(TunnelStateKind::connected, Plan::subscribed);
  s.signedIn = false;
  const auto p = WidgetPresentation::resolve(s);
  EXPECT_EQ(p.headline, VeskStringKey::widget_status_signed_out);
  EXPECT_FALSE(p.showsArc);
  EXPECT_FALSE(p.isProtected);
  EXPECT_EQ(p.action, Action::openApp);
  EXPECT_FALSE(p.city || p.country || p.countryCode);
}

}  // namespace
}  // namespace vesk
