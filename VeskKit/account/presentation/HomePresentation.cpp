#include "VeskKit/account/presentation/HomePresentation.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace vesk {

const HomePresentation& HomePresentation::row(Row row) {
  using K = VeskStringKey;
  static constexpr std::array<HomePresentation, 15> rows = {{
      // paused
      {K::dt_home_status_paused, K::dt_home_care_paused, K::dt_home_btn_resume, prominent | enabled | connectControl},
      // locked
      {K::dt_home_status_disconnected, K::connect_status_locked_title, K::dt_home_btn_connect,
       enabled | subscribeAction},
      // idle
      {K::dt_home_status_disconnected, K::dt_home_care_idle, K::dt_home_btn_connect,
       prominent | enabled | connectControl},
      // connecting
      {K::dt_home_status_connecting, K::dt_home_care_connecting, K::dt_home_btn_cancel,
       enabled | spinner | lockedLocation | connectControl},
      // picked
      {K::dt_home_status_connecting, K::home_care_connecting_picked, K::dt_home_btn_cancel,
       enabled | spinner | lockedLocation | connectControl},
      // reconnecting
      {K::dt_home_status_connecting, K::connect_caption_reconnecting, K::dt_home_btn_cancel,
       enabled | spinner | lockedLocation | connectControl},
      // connected
      {K::dt_home_status_connected, K::dt_home_care_connected, K::dt_home_btn_disconnect,
       enabled | pauseControl | sessionClock | connectControl},
      // settling
      {K::dt_home_status_connecting, K::dt_home_care_connecting, K::dt_home_btn_disconnect,
       enabled | pauseControl | sessionClock | connectControl},
      // turning off
      {K::dt_home_status_disconnecting, K::dt_home_care_idle, K::dt_home_btn_turning_off,
       spinner | lockedLocation | connectControl},
      // subscription
      {K::connect_status_locked_title, K::connect_caption_subscribe_to_reconnect, K::dt_home_btn_connect,
       enabled | subscribeAction | connectControl | attemptFailed},
      // clock
      {K::dt_home_status_disconnected, K::connect_error_clock_skew, K::dt_home_btn_connect,
       prominent | enabled | connectControl | attemptFailed},
      // permission
      {K::dt_home_status_disconnected, K::connect_error_vpn_permission_denied, K::dt_home_btn_connect,
       prominent | enabled | permissionSheet | connectControl | attemptFailed},
      // no server
      {K::connect_label_all_nodes_full, K::connect_caption_try_different_server, K::dt_home_btn_connect,
       prominent | enabled | connectControl | attemptFailed},
      // session
      {K::auth_error_session_expired_title, K::auth_error_session_expired_body, K::dt_home_btn_connect,
       prominent | enabled | connectControl | attemptFailed},
      // timeout
      {K::dt_home_status_disconnected, K::connect_error_timeout, K::dt_home_btn_connect,
       prominent | enabled | connectControl | attemptFailed},
  }};
  return rows[static_cast<std::size_t>(row)];
}

HomePresentation HomePresentation::resolve(TunnelStateKind kind, bool isPaused,
                                           const std::optional<TunnelFailureReason>& failureReason,
                                           PaywallEntitlement entitlement, bool arcSettled, bool pinnedServer) {
  switch (kind) {
    case TunnelStateKind::disconnected:
      if (isPaused) return row(Row::paused);
      // Only `none` needs a subscription; an entitlement not known yet does not lock.
      return row(entitlement == PaywallEntitlement::none ? Row::locked : Row::idle);
    case TunnelStateKind::connecting:
      return row(pinnedServer ? Row::picked : Row::connecting);
    case TunnelStateKind::reconnecting:
      return row(Row::reconnecting);
    case TunnelStateKind::connected:
      return row(arcSettled ? Row::connected : Row::settling);
    case TunnelStateKind::disconnecting:
      return row(Row::turningOff);
    case TunnelStateKind::failed:
      break;
  }
  static constexpr std::array<std::pair<std::string_view, Row>, 5> failures = {{
      {"subscription_required", Row::subscription},
      {"clock_skew", Row::clock},
      {"permission_denied", Row::permission},
      {"no_server_available", Row::noServer},
      {"session_expired", Row::session},
  }};
  if (failureReason) {
    for (const auto& [word, failureRow] : failures) {
      if (failureReason->rawValue == word) return row(failureRow);
    }
  }
  return row(Row::timeout);
}

const std::set<VeskStringKey>& HomePresentation::sanctionedConnectLabels() {
  static const std::set<VeskStringKey> labels = {
      VeskStringKey::dt_home_btn_connect, VeskStringKey::dt_home_btn_cancel, VeskStringKey::dt_home_btn_disconnect,
      VeskStringKey::dt_home_btn_turning_off, VeskStringKey::dt_home_btn_resume};
  return labels;
}

}  // namespace vesk
