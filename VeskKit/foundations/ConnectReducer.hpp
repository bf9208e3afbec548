#pragma once

// The one place that says how the connection state moves. Pure and total:
// every event is accepted in every state, and an event that does not apply
// returns the state unchanged (so callers can tell "no transition" by
// equality).

#include "VeskKit/foundations/ConnectEvent.hpp"
#include "VeskKit/foundations/TunnelState.hpp"

namespace vesk {

struct ConnectReducer {
  ConnectReducer() = delete;

  static TunnelState reduce(const TunnelState& state, const ConnectEvent& event);
};

}  // namespace vesk
