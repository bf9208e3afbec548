#include "VeskKit/foundations/TunnelStateStore.hpp"

#include "VeskKit/foundations/ConnectReducer.hpp"

namespace vesk {

TunnelStateStore::TunnelStateStore(TunnelState initial) : state_(initial), history_{std::move(initial)} {}

TunnelState TunnelStateStore::send(const ConnectEvent& event) {
  TunnelState next = ConnectReducer::reduce(state_, event);
  if (next == state_) return state_;

  TunnelState old = state_;
  observers_.update(state_, next, Member::state);
  if (onTransition_) {
    // A copy, so a callback that replaces itself does not destroy the
    // function while it runs.
    const TransitionCallback callback = onTransition_;
    callback(old, next);
  }
  history_.push_back(next);
  observers_.notify(Member::history);
  if (history_.size() > historyLimit) {
    history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(historyLimit));
    observers_.notify(Member::history);
  }
  return next;
}

void TunnelStateStore::reset(const TunnelState& state) {
  // Copied first: `state` may be an entry of history_ or state_ itself.
  const TunnelState newState = state;
  // An equal value is still stored, silently: equality is canonical, so the
  // given texts may differ in composition from the ones held, and the caller's
  // form is the one to keep.
  const bool stateChanged = !(state_ == newState);
  state_ = newState;
  if (stateChanged) observers_.notify(Member::state);
  std::vector<TunnelState> newHistory{newState};
  const bool historyChanged = !(history_ == newHistory);
  history_ = std::move(newHistory);
  if (historyChanged) observers_.notify(Member::history);
}

platform::Observation TunnelStateStore::observe(Member member, std::function<void()> onChange) {
  return observers_.observe(member, std::move(onChange));
}

std::optional<Date> TunnelStateStore::connectedSince() const {
  if (state_.kind() != TunnelStateKind::connected || !state_.sinceUnixMillis()) return std::nullopt;
  return Date::fromUnixSeconds(static_cast<double>(*state_.sinceUnixMillis()) / 1000.0);
}

std::optional<std::int64_t> TunnelStateStore::retryAttempt() const {
  if (state_.kind() != TunnelStateKind::reconnecting) return std::nullopt;
  return state_.attempt();
}

std::optional<TunnelFailureReason> TunnelStateStore::failureReason() const {
  if (state_.kind() != TunnelStateKind::failed) return std::nullopt;
  return state_.failureReason();
}

}  // namespace vesk
