#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_control/profile/KillSwitchConfiguration.hpp"
#include "VeskKit/tunnel_control/profile/MenubarTunnelHold.hpp"
#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"
#include "VeskKit/tunnel_control/profile/MenubarTunnelState.hpp"
#include "VeskKit/tunnel_control/profile/NoSessionTunnelConfigProvider.hpp"
#include "VeskKit/tunnel_control/profile/TunnelPause.hpp"
#include "VeskKit/tunnel_control/profile/TunnelProfileOptions.hpp"
#include "platform/core/MainQueue.hpp"

namespace vesk {
namespace {

using Rule = TrustedNetworkRules::Rule;
using Action = TrustedNetworkRules::Action;
using Match = TrustedNetworkRules::InterfaceMatch;

TEST(KillSwitchConfigurationTests, ResolveFollowsTheTwoSettingsAndFixesTheRest) {
  struct Row {
    bool killSwitch, lanBypass;
  };
  for (const Row row : {Row{false, false}, Row{false, true}, Row{true, false}, Row{true, true}}) {
    const KillSwitchConfiguration flags = KillSwitchConfiguration::resolve(row.killSwitch, row.lanBypass);
    SCOPED_TRACE(::testing::Message() << "killSwitch " << row.killSwitch << " lanBypass " << row.lanBypass);
    EXPECT_EQ(flags, (KillSwitchConfiguration{row.killSwitch, row.lanBypass, true, true, true, false}));
  }
}

TEST(TunnelProfileOptionsTests, StandardNamesTheProviderAfterTheAppOrTheDefault) {
  const TunnelProfileOptions plain = TunnelProfileOptions::standard(std::nullopt, true, false);
  EXPECT_EQ(plain.providerBundleIdentifier, "app.vesk.PacketTunnel");
  EXPECT_EQ(plain.serverAddress, "Vesk VPN");
  EXPECT_EQ(plain.localizedDescription, "Vesk VPN");
  EXPECT_EQ(plain.killSwitch, KillSwitchConfiguration::resolve(true, false));
  EXPECT_FALSE(plain.configReference);
  EXPECT_EQ(plain.onDemand, TunnelOnDemand::off);

  const TunnelProfileOptions named = TunnelProfileOptions::standard("com.example.menubar", false, true);
  EXPECT_EQ(named.providerBundleIdentifier, "com.example.menubar.PacketTunnel");
  EXPECT_EQ(named.killSwitch, KillSwitchConfiguration::resolve(false, true));
}

TEST(TunnelProfileOptionsTests, EveryFieldCountsForEquality) {
  const Rule connect{Action::connect, Match::any, std::nullopt, std::nullopt};
  const Rule stay{Action::ignore, Match::wiFi, std::vector<std::string>{"Home"}, std::nullopt};
  TunnelProfileOptions base = TunnelProfileOptions::standard(std::nullopt, false, false);
  base.configReference = platform::Bytes{1, 2, 3};
  base.onDemand = TunnelOnDemand{true, {connect, stay}};

  EXPECT_EQ(base, base);
  TunnelProfileOptions composed = base;
  composed.localizedDescription = "Caf\u00e9";
  TunnelProfileOptions decomposed = base;
  decomposed.localizedDescription = "Cafe\u0301";
  EXPECT_EQ(composed, decomposed) << "texts compare as Unicode text";

  std::vector<TunnelProfileOptions> others(5, base);
  others[0].configReference = platform::Bytes{1, 2, 4};
  others[1].configReference = std::nullopt;
  others[2].onDemand.rules = {stay, connect};
  others[3].killSwitch.excludeAPNs = false;
  others[4].onDemand.enabled = false;
  for (std::size_t i = 0; i < others.size(); ++i) {
    EXPECT_NE(others[i], base) << "case " << i;
  }
}

TEST(MenubarTunnelStateTests, StatusesMapToStatesWithTheirTitles) {
  struct Row {
    TunnelManagerStatus status;
    MenubarTunnelState state;
    bool on;
    VeskStringKey title;
  };
  const Row rows[] = {
      {TunnelManagerStatus::invalid, MenubarTunnelState::notProtected, false,
       VeskStringKey::dt_home_status_disconnected},
      {TunnelManagerStatus::disconnected, MenubarTunnelState::notProtected, false,
       VeskStringKey::dt_home_status_disconnected},
      {TunnelManagerStatus::connecting, MenubarTunnelState::connecting, true, VeskStringKey::dt_home_status_connecting},
      {TunnelManagerStatus::reasserting, MenubarTunnelState::connecting, true,
       VeskStringKey::dt_home_status_connecting},
      {TunnelManagerStatus::connected, MenubarTunnelState::protected_, true, VeskStringKey::dt_home_status_connected},
      {TunnelManagerStatus::disconnecting, MenubarTunnelState::turningOff, false,
       VeskStringKey::dt_home_status_disconnecting},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    const MenubarTunnelState state = menubarTunnelState(row.status);
    EXPECT_EQ(state, row.state);
    EXPECT_EQ(isOn(state), row.on);
    EXPECT_EQ(titleKey(state), row.title);
  }
  EXPECT_FALSE(isOn(MenubarTunnelState::signedOut));
  EXPECT_EQ(titleKey(MenubarTunnelState::signedOut), VeskStringKey::dt_home_status_disconnected);
}

TEST(MenubarTunnelHoldTests, HoldsNameTheirPrompts) {
  EXPECT_EQ(titleKey(MenubarTunnelHold::allowInSystemSettings), VeskStringKey::menubar_status_allow_extension);
  EXPECT_EQ(titleKey(MenubarTunnelHold::restartToFinish), VeskStringKey::menubar_status_restart_mac);

  try {
    throw MenubarTunnelHoldError(MenubarTunnelHold::restartToFinish);
  } catch (const std::exception& error) {
    const auto* hold = dynamic_cast<const MenubarTunnelHoldError*>(&error);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->hold, MenubarTunnelHold::restartToFinish);
    EXPECT_STREQ(error.what(), "MenubarTunnelHoldError(hold: restartToFinish)");
  }
}

TEST(TunnelPauseTests, RemainingRoundsUpAndShowsHoursFromTheHourOn) {
  struct Row {
    double seconds;
    std::string text;
  };
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {0.2, "00:01"},
      {59.5, "01:00"},
      {3599.2, "1:00:00"},
      {3600, "1:00:00"},
      {3661, "1:01:01"},
      {-42, "00:00"},
      {0, "00:00"},
      {0.001, "00:01"},
      {100 * 3600, "100:00:00"},
      {TunnelPause::duration, "1:00:00"},
      {std::nan(""), "00:00"},
      {-infinity, "00:00"},
      {infinity, "2562047788015215:30:07"},
      {1e300, "2562047788015215:30:07"},
  };
  const Date from(1000);
  for (const Row& row : rows) {
    EXPECT_EQ(TunnelPause::remaining(Date(from.timeIntervalSinceReferenceDate() + row.seconds), from), row.text)
        << row.seconds;
  }
  // Either side of the largest interval a signed 64-bit count holds.
  EXPECT_EQ(TunnelPause::remaining(Date(9223372036854775808.0), Date(0)), "2562047788015215:30:07");
  EXPECT_EQ(TunnelPause::remaining(Date(9223372036854774784.0), Date(0)), "2562047788015215:13:04");
  // An infinite end and an infinite start give NaN: nothing left.
  EXPECT_EQ(TunnelPause::remaining(Date(infinity), Date(infinity)), "00:00");
}

platform::Task<void> readBlob(TunnelConfigProviding& provider, std::optional<TunnelConfigBlob>& out, bool& done) {
  out = co_await provider.currentBlob();
  done = true;
}

TEST(NoSessionTunnelConfigProviderTests, NeverHasABlob) {
  platform::MainQueue queue;
  NoSessionTunnelConfigProvider provider;
  std::optional<TunnelConfigBlob> blob;
  bool done = false;
  platform::spawn(queue, readBlob(provider, blob, done));
  queue.runUntilIdle();
  EXPECT_TRUE(done);
  EXPECT_FALSE(blob);
}

}  // namespace
}  // namespace vesk
