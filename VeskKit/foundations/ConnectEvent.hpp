#pragma once

// What can happen to a connection; the reducer turns a state and one of these
// into the next state.

#include <cstdint>
#include <optional>

#include "VeskKit/foundations/TunnelFailureReason.hpp"
#include "VeskKit/foundations/TunnelServer.hpp"

namespace vesk {

class ConnectEvent {
 public:
  enum class Kind {
    connectRequested,
    serverChanged,
    handshakeSucceeded,
    failed,
    transientFailure,
    retryStarted,
    disconnectRequested,
    disconnectCompleted,
  };

  // A connection to this server was requested.
  static ConnectEvent connectRequested(TunnelServer server);
  // The server to connect to changed.
  static ConnectEvent serverChanged(TunnelServer server);
  // The tunnel's handshake completed at this time (milliseconds since
  // 1970-01-01 UTC).
  static ConnectEvent handshakeSucceeded(std::int64_t atUnixMillis);
  // The attempt or the tunnel failed.
  static ConnectEvent failed(std::optional<TunnelFailureReason> reason);
  // A failure the tunnel may recover from.
  static ConnectEvent transientFailure();
  // A new reconnect attempt began.
  static ConnectEvent retryStarted();
  static ConnectEvent disconnectRequested();
  static ConnectEvent disconnectCompleted();

  Kind kind() const { return kind_; }
  // The payloads: each is set only for the cases that carry it.
  const std::optional<TunnelServer>& server() const { return server_; }
  std::optional<std::int64_t> atUnixMillis() const { return atUnixMillis_; }
  const std::optional<TunnelFailureReason>& reason() const { return reason_; }

  // The same case with equal payloads.
  friend bool operator==(const ConnectEvent&, const ConnectEvent&) = default;

 private:
  explicit ConnectEvent(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<TunnelServer> server_;
  std::optional<std::int64_t> atUnixMillis_;
  std::optional<TunnelFailureReason> reason_;
};

}  // namespace vesk
