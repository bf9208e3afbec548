#pragma once

// One connection state with the data that belongs to it. The app, its tunnel
// provider and the widget agree on this value; it travels between the app and
// the provider as JSON, so the JSON form below binds both sides.
//
// A state exists only in the combinations its kind allows:
//   disconnected   nothing else
//   connecting     server
//   connected      server, sinceUnixMillis
//   reconnecting   server, attempt (1 to maxReconnectAttempt)
//   disconnecting  server
//   failed         failureReason, always one that shows on screen
// The named constructors are the only way to make a state and cannot break
// these; the JSON reader refuses every other combination.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "VeskKit/foundations/TunnelFailureReason.hpp"
#include "VeskKit/foundations/TunnelServer.hpp"
#include "VeskKit/foundations/TunnelStateKind.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class TunnelState {
 public:
  // The highest attempt number a state carries.
  static constexpr std::int64_t maxReconnectAttempt = 9999;

  static const TunnelState disconnected;
  static TunnelState connecting(TunnelServer server);
  static TunnelState connected(TunnelServer server, std::int64_t sinceUnixMillis);
  // The attempt is clamped into 1...maxReconnectAttempt.
  static TunnelState reconnecting(TunnelServer server, std::int64_t attempt);
  static TunnelState disconnecting(TunnelServer server);
  // A missing reason, or one that would show nothing, becomes `generic`.
  static TunnelState failed(std::optional<TunnelFailureReason> reason);

  TunnelStateKind kind() const { return kind_; }
  const std::optional<TunnelServer>& server() const { return server_; }
  // When the connection came up, in milliseconds since 1970-01-01 UTC.
  std::optional<std::int64_t> sinceUnixMillis() const { return sinceUnixMillis_; }
  std::optional<std::int64_t> attempt() const { return attempt_; }
  const std::optional<TunnelFailureReason>& failureReason() const { return failureReason_; }

  // Connected or reconnecting.
  bool isProtected() const;
  // Disconnected or failed.
  bool isTerminal() const;
  // The negation of isTerminal, so a connected tunnel counts as busy.
  bool isBusy() const;

  // Compares all five members; texts compare as Unicode text.
  friend bool operator==(const TunnelState&, const TunnelState&) = default;

 private:
  explicit TunnelState(TunnelStateKind kind, std::optional<TunnelServer> server = std::nullopt,
                       std::optional<std::int64_t> sinceUnixMillis = std::nullopt,
                       std::optional<std::int64_t> attempt = std::nullopt,
                       std::optional<TunnelFailureReason> failureReason = std::nullopt);

  TunnelStateKind kind_;
  std::optional<TunnelServer> server_;
  std::optional<std::int64_t> sinceUnixMillis_;
  std::optional<std::int64_t> attempt_;
  std::optional<TunnelFailureReason> failureReason_;
};

inline const TunnelState TunnelState::disconnected{TunnelStateKind::disconnected};

}  // namespace vesk

template <>
struct std::hash<vesk::TunnelState> {
  std::size_t operator()(const vesk::TunnelState& state) const;
};

namespace vesk::platform::json {

// Written as an object with "kind" first, then "server", "sinceUnixMillis",
// "attempt" and "failureReason" when present; nothing is written as null.
//
// Read strictly: "kind" is required and must be one of the six words; the
// other four are optional (null reads as absent); other keys are ignored. A
// combination the kind does not allow is a data-corrupted error at the
// state's own coding path, with a description naming the broken rule and
// every member that was read, e.g.
//   invalid TunnelState: connected requires sinceUnixMillis. kind=connected
//   server=set sinceUnixMillis=nil attempt=nil failureReason=nil
// (one line). An attempt out of range is clamped rather than refused, and an
// invisible reason becomes `generic`, as the constructors do.
template <>
struct Coding<TunnelState> {
  static TunnelState decode(const Decoder& d);
  static Value encode(const TunnelState& state, const Encoder& e);
};

}  // namespace vesk::platform::json
