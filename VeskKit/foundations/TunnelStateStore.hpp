#pragma once

// Holds the current connection state and the states it went through, applies
// events through ConnectReducer, and tells observers about changes.
//
// Observers follow one member (`state` or `history`) and are told
// synchronously, inside the operation that made the change, only when the
// member's value really changed. The derived values (isProtected,
// displayServer, ...) are read from `state`: follow `state` to track them.
//
// No lock and no executor: the owner uses the store from one thread at a
// time. Memory only; nothing is persisted.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "VeskKit/foundations/ConnectEvent.hpp"
#include "VeskKit/foundations/TunnelState.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/Observation.hpp"

namespace vesk {

class TunnelStateStore {
 public:
  enum class Member { state, history };
  using TransitionCallback = std::function<void(const TunnelState& oldState, const TunnelState& newState)>;

  // The longest history kept; older entries drop off the front.
  static constexpr std::size_t historyLimit = 32;

  explicit TunnelStateStore(TunnelState initial);
  TunnelStateStore(const TunnelStateStore&) = delete;
  TunnelStateStore& operator=(const TunnelStateStore&) = delete;

  const TunnelState& state() const { return state_; }
  // Oldest first; never empty, never longer than historyLimit. Its last entry
  // is `state` except while onTransition runs.
  const std::vector<TunnelState>& history() const { return history_; }

  // Called by send() for every real transition, old state first. When it
  // runs, `state` already holds the new state but `history` does not yet.
  const TransitionCallback& onTransition() const { return onTransition_; }
  void setOnTransition(TransitionCallback callback) { onTransition_ = std::move(callback); }

  // Applies the event and returns the state after it. An event the reducer
  // ignores changes nothing: no notification, no callback, no history entry.
  TunnelState send(const ConnectEvent& event);

  // Makes `state` the state and the whole history. onTransition is not
  // called; observers of each member are told only if that member changed.
  void reset(const TunnelState& state);

  // Tells `onChange` about every change of `member` for as long as the
  // returned handle lives.
  [[nodiscard]] platform::Observation observe(Member member, std::function<void()> onChange);

  bool isProtected() const { return state_.isProtected(); }
  bool isBusy() const { return state_.isBusy(); }
  // The state's server, whatever the kind.
  const std::optional<TunnelServer>& displayServer() const { return state_.server(); }
  // The start time while connected, else none.
  std::optional<Date> connectedSince() const;
  // The attempt while reconnecting, else none.
  std::optional<std::int64_t> retryAttempt() const;
  // The reason while failed, else none.
  std::optional<TunnelFailureReason> failureReason() const;

 private:
  TunnelState state_;
  std::vector<TunnelState> history_;
  TransitionCallback onTransition_;
  platform::ObserverRegistry<Member> observers_;
};

}  // namespace vesk
