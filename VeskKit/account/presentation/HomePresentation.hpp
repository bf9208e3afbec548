#pragma once

// What the home screen shows around its connect control, as a pure function
// of the tunnel's state and five facts the app holds. Texts are named by key;
// the app looks them up.

#include <optional>
#include <set>

#include "VeskKit/foundations/PaywallEntitlement.hpp"
#include "VeskKit/foundations/TunnelFailureReason.hpp"
#include "VeskKit/foundations/TunnelStateKind.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

class HomePresentation {
 public:
  // The headline of the state.
  VeskStringKey statusKey() const { return statusKey_; }
  // The line under the headline.
  VeskStringKey careKey() const { return careKey_; }
  // Always one of sanctionedConnectLabels().
  VeskStringKey connectLabel() const { return connectLabel_; }
  // The control is drawn as the primary, emphasised action.
  bool connectIsProminent() const { return connectIsProminent_; }
  bool connectIsEnabled() const { return connectIsEnabled_; }
  bool showsSpinner() const { return showsSpinner_; }
  bool showsPauseControl() const { return showsPauseControl_; }
  // The server choice cannot be changed now.
  bool locationIsLocked() const { return locationIsLocked_; }
  bool showsSubscribeAction() const { return showsSubscribeAction_; }
  // The running time of the session is shown.
  bool showsSessionClock() const { return showsSessionClock_; }
  // The sheet explaining the refused VPN permission is presented.
  bool showsPermissionDeniedSheet() const { return showsPermissionDeniedSheet_; }
  bool showsConnectControl() const { return showsConnectControl_; }
  // The last attempt failed (failure styling).
  bool connectAttemptFailed() const { return connectAttemptFailed_; }

  // The first matching row of the home table. `isPaused` counts only while
  // disconnected, `pinnedServer` only while connecting, `arcSettled` only
  // while connected, `failureReason` (its raw word, exactly) only when
  // failed, and the entitlement only while disconnected.
  static HomePresentation resolve(TunnelStateKind kind, bool isPaused,
                                  const std::optional<TunnelFailureReason>& failureReason,
                                  PaywallEntitlement entitlement, bool arcSettled, bool pinnedServer);

  // The only labels the connect control ever carries; built once.
  static const std::set<VeskStringKey>& sanctionedConnectLabels();

  friend bool operator==(const HomePresentation&, const HomePresentation&) = default;

 private:
  // The rows of the table, in its order.
  enum class Row {
    paused, locked, idle, connecting, picked, reconnecting, connected, settling, turningOff,
    subscription, clock, permission, noServer, session, timeout,
  };
  static const HomePresentation& row(Row row);

  // The flags that are true in a row, as the table lists them.
  enum Flag : unsigned {
    prominent = 1u << 0,
    enabled = 1u << 1,
    spinner = 1u << 2,
    pauseControl = 1u << 3,
    lockedLocation = 1u << 4,
    subscribeAction = 1u << 5,
    sessionClock = 1u << 6,
    permissionSheet = 1u << 7,
    connectControl = 1u << 8,
    attemptFailed = 1u << 9,
  };
  constexpr HomePresentation(VeskStringKey statusKey, VeskStringKey careKey, VeskStringKey connectLabel, unsigned flags)
      : statusKey_(statusKey),
        careKey_(careKey),
        connectLabel_(connectLabel),
        connectIsProminent_(flags & prominent),
        connectIsEnabled_(flags & enabled),
        showsSpinner_(flags & spinner),
        showsPauseControl_(flags & pauseControl),
        locationIsLocked_(flags & lockedLocation),
        showsSubscribeAction_(flags & subscribeAction),
        showsSessionClock_(flags & sessionClock),
        showsPermissionDeniedSheet_(flags & permissionSheet),
        showsConnectControl_(flags & connectControl),
        connectAttemptFailed_(flags & attemptFailed) {}

  VeskStringKey statusKey_;
  VeskStringKey careKey_;
  VeskStringKey connectLabel_;
  bool connectIsProminent_;
  bool connectIsEnabled_;
  bool showsSpinner_;
  bool showsPauseControl_;
  bool locationIsLocked_;
  bool showsSubscribeAction_;
  bool showsSessionClock_;
  bool showsPermissionDeniedSheet_;
  bool showsConnectControl_;
  bool connectAttemptFailed_;
};

}  // namespace vesk
