#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"

#include "platform/core/AsyncStream.hpp"
#include "platform/core/Caught.hpp"

namespace vesk {

platform::Task<void> MenubarTunnelModel::observe() { return onMainQueue(shared_from_this(), observeBody()); }

platform::Task<void> MenubarTunnelModel::observeBody() {
  // A load error is ignored: the status stream is followed all the same.
  platform::Task<void> loading = ensureLoaded();
  (void)co_await platform::caught(std::move(loading));

  // The previous status is what makes the two rules work: one watch per
  // transition into connected, and a fall from connecting counts as failed.
  TunnelManagerStatus previous = manager_->status();
  setState(menubarTunnelState(previous));
  if (previous == TunnelManagerStatus::connected) {
    const std::optional<TunnelManagerStatus> watched = co_await watchHandshake();
    if (!watched) co_return;
    previous = *watched;
  }

  platform::AsyncStream<TunnelManagerStatus> updates = manager_->statusUpdates();
  while (const std::optional<TunnelManagerStatus> status = co_await updates.next()) {
    if (previous == TunnelManagerStatus::connected || *status != TunnelManagerStatus::connected) {
      setState(menubarTunnelState(*status));
      const bool down = *status == TunnelManagerStatus::invalid || *status == TunnelManagerStatus::disconnected;
      if (down && previous == TunnelManagerStatus::connecting) {
        setFailed(true);
        loaded_ = false;
        savedOptions_.reset();
      }
      previous = *status;
    } else {
      const std::optional<TunnelManagerStatus> watched = co_await watchHandshake();
      if (!watched) co_return;
      previous = *watched;
    }
  }
}

// A cancelled task ends the watch at once and touches nothing: counting its
// instant sleeps as polls would mark a live tunnel failed and drop it.
platform::Task<std::optional<TunnelManagerStatus>> MenubarTunnelModel::watchHandshake() {
  setState(MenubarTunnelState::connecting);
  // Counts the poll intervals slept, not the time the provider takes.
  platform::Clock::Duration elapsed{0};
  while (manager_->status() == TunnelManagerStatus::connected) {
    const std::optional<TunnelState> answer = co_await manager_->providerState();
    if (co_await platform::isCancelled()) co_return std::nullopt;
    if (manager_->status() != TunnelManagerStatus::connected) break;

    // No answer counts as landed: a manager without a provider query would
    // otherwise never show protected.
    if (!answer || answer->kind() == TunnelStateKind::connected) {
      setState(MenubarTunnelState::protected_);
      endPause();
      setFailed(false);
      setHold(std::nullopt);
      if (onConnected_) {
        const std::function<void()> callback = onConnected_;
        callback();
      }
      co_return TunnelManagerStatus::connected;
    }
    if (answer->kind() == TunnelStateKind::failed || elapsed >= handshakeWait_) setFailed(true);
    if (elapsed >= deadTunnelDrop_ && !options_().killSwitch.includeAllNetworks) {
      // The stop's error is dropped: the switch shows failed either way.
      platform::Task<void> stopping = stopTunnel();
      (void)co_await platform::caught(std::move(stopping));
      setFailed(true);
      co_return TunnelManagerStatus::connecting;
    }

    try {
      co_await clock_.sleep(handshakePoll_);
    } catch (const platform::CancellationError&) {
      co_return std::nullopt;
    }
    elapsed += handshakePoll_;
  }
  takeStateFromStatus();
  co_return TunnelManagerStatus::connecting;
}

}  // namespace vesk
