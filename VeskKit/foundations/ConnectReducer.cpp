#include "VeskKit/foundations/ConnectReducer.hpp"

#include <algorithm>

namespace vesk {

namespace {

using Kind = TunnelStateKind;
using Event = ConnectEvent::Kind;

// The attempt after `attempt`, never beyond the cap; a state without an
// attempt starts at 1.
std::int64_t nextAttempt(const std::optional<std::int64_t>& attempt) {
  if (!attempt) return 1;
  return std::clamp<std::int64_t>(*attempt, 0, TunnelState::maxReconnectAttempt - 1) + 1;
}

// The next state of a rule that keeps the state's own server, made by `make`
// from it. A state whose kind needs a server but has none cannot be built;
// should one arrive anyway it fails generically rather than inventing a
// server.
template <class Make>
TunnelState withServer(const TunnelState& state, Make make) {
  if (!state.server()) return TunnelState::failed(TunnelFailureReason::generic);
  return make(*state.server());
}

}  // namespace

TunnelState ConnectReducer::reduce(const TunnelState& state, const ConnectEvent& event) {
  const Kind kind = state.kind();
  switch (event.kind()) {
    case Event::connectRequested:
      if (kind == Kind::disconnected || kind == Kind::failed) return TunnelState::connecting(*event.server());
      return state;

    case Event::serverChanged:
      if (kind == Kind::connecting) return TunnelState::connecting(*event.server());
      return state;

    case Event::handshakeSucceeded:
      if (kind == Kind::connecting || kind == Kind::reconnecting) {
        return withServer(state, [&](const TunnelServer& server) {
          return TunnelState::connected(server, *event.atUnixMillis());
        });
      }
      return state;

    case Event::failed:
      if (kind == Kind::disconnected || kind == Kind::failed) return state;
      return TunnelState::failed(event.reason());

    case Event::transientFailure:
      if (kind == Kind::connecting || kind == Kind::connected) {
        return withServer(state, [](const TunnelServer& server) { return TunnelState::reconnecting(server, 1); });
      }
      return state;

    case Event::retryStarted:
      if (kind == Kind::reconnecting) {
        return withServer(state, [&](const TunnelServer& server) {
          return TunnelState::reconnecting(server, nextAttempt(state.attempt()));
        });
      }
      return state;

    case Event::disconnectRequested:
      switch (kind) {
        case Kind::disconnected:
        case Kind::failed:
          return TunnelState::disconnected;
        case Kind::connecting:
        case Kind::connected:
        case Kind::reconnecting:
          if (!state.server()) return TunnelState::disconnected;
          return TunnelState::disconnecting(*state.server());
        case Kind::disconnecting:
          return state;
      }
      return state;

    case Event::disconnectCompleted:
      if (kind == Kind::disconnecting) return TunnelState::disconnected;
      return state;
  }
  return state;
}

}  // namespace vesk
