#include "VeskKit/foundations/ConnectEvent.hpp"

namespace vesk {

ConnectEvent ConnectEvent::connectRequested(TunnelServer server) {
  ConnectEvent event(Kind::connectRequested);
  event.server_ = std::move(server);
  return event;
}

ConnectEvent ConnectEvent::serverChanged(TunnelServer server) {
  ConnectEvent event(Kind::serverChanged);
  event.server_ = std::move(server);
  return event;
}

ConnectEvent ConnectEvent::handshakeSucceeded(std::int64_t atUnixMillis) {
  ConnectEvent event(Kind::handshakeSucceeded);
  event.atUnixMillis_ = atUnixMillis;
  return event;
}

ConnectEvent ConnectEvent::failed(std::optional<TunnelFailureReason> reason) {
  ConnectEvent event(Kind::failed);
  event.reason_ = std::move(reason);
  return event;
}

ConnectEvent ConnectEvent::transientFailure() { return ConnectEvent(Kind::transientFailure); }
ConnectEvent ConnectEvent::retryStarted() { return ConnectEvent(Kind::retryStarted); }
ConnectEvent ConnectEvent::disconnectRequested() { return ConnectEvent(Kind::disconnectRequested); }
ConnectEvent ConnectEvent::disconnectCompleted() { return ConnectEvent(Kind::disconnectCompleted); }

}  // namespace vesk
