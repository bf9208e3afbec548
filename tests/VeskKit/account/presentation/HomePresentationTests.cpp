#include "VeskKit/account/presentation/HomePresentation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using K = VeskStringKey;
using Kind = TunnelStateKind;

struct Inputs {
  Kind kind;
  bool isPaused = false;
  std::optional<std::string> reason = std::nullopt;
  PaywallEntitlement entitlement = PaywallEntitlement::subscribed;
  bool arcSettled = false;
  bool pinnedServer = false;
};

HomePresentation resolve(const Inputs& in) {
  std::optional<TunnelFailureReason> reason;
  if (in.reason) reason = TunnelFailureReason(*in.reason);
  return HomePresentation::resolve(in.kind, in.isPaused, reason, in.entitlement, in.arcSettled, in.pinnedServer);
}

// The thirteen fields, the flags in the table's column order.
struct Fields {
  K statusKey;
  K careKey;
  K connectLabel;
  bool prominent, enabled, spinner, pauseControl, lockedLocation, subscribe, sessionClock, permissionSheet,
      connectControl, attemptFailed;
};

void expectFields(const HomePresentation& p, const Fields& f, const std::string& name) {
  EXPECT_EQ(p.statusKey(), f.statusKey) << name << ": " << rawValue(p.statusKey());
  EXPECT_EQ(p.careKey(), f.careKey) << name << ": " << rawValue(p.careKey());
  EXPECT_EQ(p.connectLabel(), f.connectLabel) << name << ": " << rawValue(p.connectLabel());
  EXPECT_EQ(p.connectIsProminent(), f.prominent) << name;
  EXPECT_EQ(p.connectIsEnabled(), f.enabled) << name;
  EXPECT_EQ(p.showsSpinner(), f.spinner) << name;
  EXPECT_EQ(p.showsPauseControl(), f.pauseControl) << name;
  EXPECT_EQ(p.locationIsLocked(), f.lockedLocation) << name;
  EXPECT_EQ(p.showsSubscribeAction(), f.subscribe) << name;
  EXPECT_EQ(p.showsSessionClock(), f.sessionClock) << name;
  EXPECT_EQ(p.showsPermissionDeniedSheet(), f.permissionSheet) << name;
  EXPECT_EQ(p.showsConnectControl(), f.connectControl) << name;
  EXPECT_EQ(p.connectAttemptFailed(), f.attemptFailed) << name;
}

TEST(HomePresentationTests, TheFifteenRows) {
  constexpr bool T = true, F = false;
  const std::vector<std::tuple<const char*, Inputs, Fields>> rows = {
      {"paused", {Kind::disconnected, true},
       {K::dt_home_status_paused, K::dt_home_care_paused, K::dt_home_btn_resume, T, T, F, F, F, F, F, F, T, F}},
      {"locked", {Kind::disconnected, false, std::nullopt, PaywallEntitlement::none},
       {K::dt_home_status_disconnected, K::connect_status_locked_title, K::dt_home_btn_connect, F, T, F, F, F, T, F, F, F, F}},
      {"idle", {Kind::disconnected},
       {K::dt_home_status_disconnected, K::dt_home_care_idle, K::dt_home_btn_connect, T, T, F, F, F, F, F, F, T, F}},
      {"connecting", {Kind::connecting},
       {K::dt_home_status_connecting, K::dt_home_care_connecting, K::dt_home_btn_cancel, F, T, T, F, T, F, F, F, T, F}},
      {"picked", {Kind::connecting, false, std::nullopt, PaywallEntitlement::subscribed, false, true},
       {K::dt_home_status_connecting, K::home_care_connecting_picked, K::dt_home_btn_cancel, F, T, T, F, T, F, F, F, T, F}},
      {"reconnecting", {Kind::reconnecting},
       {K::dt_home_status_connecting, K::connect_caption_reconnecting, K::dt_home_btn_cancel, F, T, T, F, T, F, F, F, T, F}},
      {"connected", {Kind::connected, false, std::nullopt, PaywallEntitlement::subscribed, true},
       {K::dt_home_status_connected, K::dt_home_care_connected, K::dt_home_btn_disconnect, F, T, F, T, F, F, T, F, T, F}},
      {"settling", {Kind::connected},
       {K::dt_home_status_connecting, K::dt_home_care_connecting, K::dt_home_btn_disconnect, F, T, F, T, F, F, T, F, T, F}},
      {"turning off", {Kind::disconnecting},
       {K::dt_home_status_disconnecting, K::dt_home_care_idle, K::dt_home_btn_turning_off, F, F, T, F, T, F, F, F, T, F}},
      {"subscription", {Kind::failed, false, "subscription_required"},
       {K::connect_status_locked_title, K::connect_caption_subscribe_to_reconnect, K::dt_home_btn_connect, F, T, F, F, F, T, F, F, T, T}},
      {"clock", {Kind::failed, false, "clock_skew"},
       {K::dt_home_status_disconnected, K::connect_error_clock_skew, K::dt_home_btn_connect, T, T, F, F, F, F, F, F, T, T}},
      {"permission", {Kind::failed, false, "permission_denied"},
       {K::dt_home_status_disconnected, K::connect_error_vpn_permission_denied, K::dt_home_btn_connect, T, T, F, F, F, F, F, T, T, T}},
      {"no server", {Kind::failed, false, "no_server_available"},
       {K::connect_label_all_nodes_full, K::connect_caption_try_different_server, K::dt_home_btn_connect, T, T, F, F, F, F, F, F, T, T}},
      {"session", {Kind::failed, false, "session_expired"},
       {K::auth_error_session_expired_title, K::auth_error_session_expired_body, K::dt_home_btn_connect, T, T, F, F, F, F, F, F, T, T}},
      {"timeout", {Kind::failed},
       {K::dt_home_status_disconnected, K::connect_error_timeout, K::dt_home_btn_connect, T, T, F, F, F, F, F, F, T, T}},
  };
  for (const auto& [name, inputs, fields] : rows) expectFields(resolve(inputs), fields, name);
}

TEST(HomePresentationTests, InputsCountOnlyWhereTheirRowsReadThem) {
  const HomePresentation connected = resolve({Kind::connected, false, std::nullopt, PaywallEntitlement::subscribed, true});
  EXPECT_EQ(resolve({Kind::connected, true, std::nullopt, PaywallEntitlement::none, true, true}), connected);
  EXPECT_EQ(resolve({Kind::reconnecting, false, std::nullopt, PaywallEntitlement::subscribed, false, true}).careKey(),
            K::connect_caption_reconnecting);
  // An entitlement not known yet does not lock the idle screen.
  EXPECT_EQ(resolve({Kind::disconnected, false, std::nullopt, PaywallEntitlement::unknown}),
            resolve({Kind::disconnected}));
  const HomePresentation timeout = resolve({Kind::failed});
  for (const char* word : {"generic", "blocked", "tun_failed", "SUBSCRIPTION_REQUIRED", "Clock_Skew", " clock_skew", ""}) {
    EXPECT_EQ(resolve({Kind::failed, true, word, PaywallEntitlement::none}), timeout) << word;
  }
  // The failed rows never look at the entitlement, nor at the pause.
  EXPECT_EQ(resolve({Kind::failed, true, "clock_skew", PaywallEntitlement::none}),
            resolve({Kind::failed, false, "clock_skew", PaywallEntitlement::subscribed}));
}

TEST(HomePresentationTests, EveryCombinationKeepsTheTablesPromises) {
  const std::set<K>& sanctioned = HomePresentation::sanctionedConnectLabels();
  EXPECT_EQ(sanctioned, (std::set<K>{K::dt_home_btn_connect, K::dt_home_btn_cancel, K::dt_home_btn_disconnect,
                                     K::dt_home_btn_turning_off, K::dt_home_btn_resume}));
  EXPECT_EQ(&sanctioned, &HomePresentation::sanctionedConnectLabels());

  std::vector<std::optional<std::string>> reasons = {std::nullopt, "SUBSCRIPTION_REQUIRED"};
  for (const TunnelFailureReason& known : TunnelFailureReason::known) reasons.push_back(known.rawValue);
  int combinations = 0;
  for (const Kind kind : allTunnelStateKinds) {
    for (const bool paused : {false, true}) {
      for (const auto& reason : reasons) {
        for (const PaywallEntitlement entitlement :
             {PaywallEntitlement::unknown, PaywallEntitlement::none, PaywallEntitlement::subscribed}) {
          for (const bool arcSettled : {false, true}) {
            for (const bool pinned : {false, true}) {
              ++combinations;
              const HomePresentation p = resolve({kind, paused, reason, entitlement, arcSettled, pinned});
              const std::string name = std::string(rawValue(kind)) + (paused ? " paused " : " ") +
                                       reason.value_or("(none)") + " " +
                                       std::to_string(static_cast<int>(entitlement)) + (arcSettled ? " settled" : "") +
                                       (pinned ? " pinned" : "");
              EXPECT_TRUE(sanctioned.contains(p.connectLabel())) << name;
              const bool locked = kind == Kind::disconnected && !paused && entitlement == PaywallEntitlement::none;
              EXPECT_EQ(p.showsConnectControl(), !locked) << name;
              EXPECT_EQ(p.connectIsEnabled(), kind != Kind::disconnecting) << name;
              EXPECT_EQ(p.showsPermissionDeniedSheet(), kind == Kind::failed && reason == "permission_denied") << name;
              const bool subscriptionRow = locked || (kind == Kind::failed && reason == "subscription_required");
              const bool quietLabel = p.connectLabel() == K::dt_home_btn_cancel ||
                                      p.connectLabel() == K::dt_home_btn_disconnect ||
                                      p.connectLabel() == K::dt_home_btn_turning_off;
              EXPECT_EQ(p.connectIsProminent(), !quietLabel && !subscriptionRow) << name;
              EXPECT_EQ(p.showsSessionClock(), kind == Kind::connected) << name;
              EXPECT_EQ(p.showsPauseControl(), kind == Kind::connected) << name;
              const bool moving = kind == Kind::connecting || kind == Kind::reconnecting || kind == Kind::disconnecting;
              EXPECT_EQ(p.showsSpinner(), moving) << name;
              EXPECT_EQ(p.locationIsLocked(), moving) << name;
              EXPECT_EQ(p.connectAttemptFailed(), kind == Kind::failed) << name;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(combinations, 6 * 2 * 10 * 3 * 2 * 2);
}

}  // namespace
}  // namespace vesk
