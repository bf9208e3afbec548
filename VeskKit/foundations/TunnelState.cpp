/*
 * Builds tunnel states through one named constructor per kind and carries them to and from JSON.
 * Reading takes three steps: the members are collected as they stand, their combination is checked
 * against the kind, and the named constructor for that kind is called. Decoded states thus get the
 * same clamping and reason replacement as states made in code. A new kind or member has to be
 * added to the rules, the build step, the hash and the coding together.
 */
#include "VeskKit/foundations/TunnelState.hpp"

#include <string>
#include <type_traits>

#include "VeskKit/foundations/HashCombine.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

// Forces an attempt into the allowed range at both ends: -3 and 0 give 1, 7 stays 7, and 12000
// gives 9999.
std::int64_t clampedAttempt(std::int64_t attempt) {
  if (attempt < 2) return 1;
  if (attempt > TunnelState::maxReconnectAttempt) return TunnelState::maxReconnectAttempt;
  return attempt;
}

}  // namespace

// Stores its arguments unchecked; the named constructors below are what keep each kind to its
// allowed members.
TunnelState::TunnelState(TunnelStateKind kind, std::optional<TunnelServer> server,
                         std::optional<std::int64_t> sinceUnixMillis, std::optional<std::int64_t> attempt,
                         std::optional<TunnelFailureReason> failureReason)
    : kind_(kind),
      server_(std::move(server)),
      sinceUnixMillis_(sinceUnixMillis),
      attempt_(attempt),
      failureReason_(std::move(failureReason)) {}

TunnelState TunnelState::connecting(TunnelServer server) {
  return TunnelState(TunnelStateKind::connecting, std::move(server));
}

TunnelState TunnelState::connected(TunnelServer server, std::int64_t sinceUnixMillis) {
  return TunnelState(TunnelStateKind::connected, std::move(server), sinceUnixMillis);
}

TunnelState TunnelState::reconnecting(TunnelServer server, std::int64_t attempt) {
  // The nullopt fills the start time's place. Both values are optional 64-bit integers, so without
  // it the attempt would silently become the start time.
  return TunnelState(TunnelStateKind::reconnecting, std::move(server), std::nullopt, clampedAttempt(attempt));
}

TunnelState TunnelState::disconnecting(TunnelServer server) {
  return TunnelState(TunnelStateKind::disconnecting, std::move(server));
}

TunnelState TunnelState::failed(std::optional<TunnelFailureReason> reason) {
  // The null test must come first, since the second test dereferences the reason. An empty or
  // blank text is replaced as well, so the reason is set from here on.
  if (!reason || !reason->rendersAsVisibleText()) reason = TunnelFailureReason::generic;
  return TunnelState(TunnelStateKind::failed, std::nullopt, std::nullopt, std::nullopt, std::move(reason));
}

bool TunnelState::isProtected() const {
  return kind_ == TunnelStateKind::connected || kind_ == TunnelStateKind::reconnecting;
}

bool TunnelState::isTerminal() const {
  return kind_ == TunnelStateKind::disconnected || kind_ == TunnelStateKind::failed;
}

bool TunnelState::isBusy() const {
  return !isTerminal();
}

}  // namespace vesk

std::size_t std::hash<vesk::TunnelState>::operator()(const vesk::TunnelState& state) const {
  using vesk::detail::hashCombine;
  // Each optional feeds a presence flag first, so an absent member never
  // collides with a present one whose hash happens to be the same.
  auto feed = [](std::size_t seed, const auto& optional) {
    using T = typename std::decay_t<decltype(optional)>::value_type;
    seed = hashCombine(seed, optional.has_value() ? 1 : 0);
    return optional ? hashCombine(seed, std::hash<T>{}(*optional)) : seed;
  };
  // All five members that operator== compares go in. The server and reason use their own canonical
  // hashes, which keeps equal states on equal hashes.
  std::size_t seed = std::hash<vesk::TunnelStateKind>{}(state.kind());
  seed = feed(seed, state.server());
  seed = feed(seed, state.sinceUnixMillis());
  seed = feed(seed, state.attempt());
  return feed(seed, state.failureReason());
}

namespace vesk::platform::json {

namespace {

// What was read, before any combination check.
struct ReadState {
  // Unlike TunnelState, this may hold a combination that its kind forbids, so that the error text
  // can show what was read.
  TunnelStateKind kind;
  std::optional<TunnelServer> server;
  std::optional<std::int64_t> sinceUnixMillis;
  std::optional<std::int64_t> attempt;
  std::optional<TunnelFailureReason> failureReason;
};

std::string numberOrNil(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "nil";
}

std::string invalidCombination(const ReadState& r, std::string_view message) {
  std::string out = "invalid TunnelState: ";
  out += message;
  out += ". kind=";
  out += rawValue(r.kind);
  out += " server=";
  out += r.server ? "set" : "nil";
  out += " sinceUnixMillis=" + numberOrNil(r.sinceUnixMillis);
  out += " attempt=" + numberOrNil(r.attempt);
  out += " failureReason=";
  // The reason can be any text from the input, so it is quoted to mark where it begins and ends.
  out += r.failureReason ? text::quotedDebug(r.failureReason->rawValue) : "nil";
  return out;
}

// The first broken rule for the kind, or none when the combination is valid.
std::optional<std::string_view> brokenRule(const ReadState& r) {
  const bool server = r.server.has_value();
  const bool since = r.sinceUnixMillis.has_value();
  const bool attempt = r.attempt.has_value();
  const bool reason = r.failureReason.has_value();
  // Required members are tested before surplus ones, and the first failure wins: connected with an
  // attempt but no server reports the missing server, not the attempt.
  switch (r.kind) {
    case TunnelStateKind::disconnected:
      if (server || since || attempt || reason) return "disconnected carries no server, start time, attempt or reason";
      return std::nullopt;
    case TunnelStateKind::connecting:
      if (!server) return "connecting requires a server";
      if (since || attempt || reason) return "connecting carries only a server";
      return std::nullopt;
    case TunnelStateKind::connected:
      if (!server) return "connected requires a server";
      if (!since) return "connected requires sinceUnixMillis";
      if (attempt || reason) return "connected carries only a server and a start time";
      return std::nullopt;
    case TunnelStateKind::reconnecting:
      if (!server) return "reconnecting requires a server";
      if (!attempt) return "reconnecting requires an attempt";
      if (since || reason) return "reconnecting carries only a server and an attempt";
      return std::nullopt;
    case TunnelStateKind::disconnecting:
      if (!server) return "disconnecting requires a server";
      if (since || attempt || reason) return "disconnecting carries only a server";
      return std::nullopt;
    case TunnelStateKind::failed:
      // A missing reason is no error here: {"kind":"failed"} passes and becomes a failure with the
      // generic reason.
      if (server || since || attempt) return "failed carries only a reason";
      return std::nullopt;
  }
  // Reached only with a value outside the enumeration; leaving out a default lets compilers warn
  // when a new kind is not handled.
  return std::nullopt;
}

// Call this only after brokenRule has returned none: the server, start time and attempt are
// dereferenced without a test, which is undefined behaviour on an empty optional.
TunnelState build(ReadState r) {
  switch (r.kind) {
    case TunnelStateKind::disconnected: return TunnelState::disconnected;
    case TunnelStateKind::connecting: return TunnelState::connecting(std::move(*r.server));
    case TunnelStateKind::connected: return TunnelState::connected(std::move(*r.server), *r.sinceUnixMillis);
    case TunnelStateKind::reconnecting: return TunnelState::reconnecting(std::move(*r.server), *r.attempt);
    case TunnelStateKind::disconnecting: return TunnelState::disconnecting(std::move(*r.server));
    // The reason is passed on as an optional because it may still be empty here; the named
    // constructor fills it in.
    case TunnelStateKind::failed: return TunnelState::failed(std::move(r.failureReason));
  }
  return TunnelState::disconnected;
}

}  // namespace

TunnelState Coding<TunnelState>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  // A braced list is evaluated left to right, so the kind is read before the optional members and
  // its error is the one reported first.
  ReadState r{
      c.decode<TunnelStateKind>("kind"),
      c.decodeIfPresent<TunnelServer>("server"),
      c.decodeIfPresent<std::int64_t>("sinceUnixMillis"),
      c.decodeIfPresent<std::int64_t>("attempt"),
      c.decodeIfPresent<TunnelFailureReason>("failureReason"),
  };
  // The check has to precede the move into build, because both the rules and the message read the
  // members of r.
  if (const auto rule = brokenRule(r)) throw d.dataCorrupted(invalidCombination(r, *rule));
  return build(std::move(r));
}

// Needs no combination check, as a state can only hold members its kind allows; what is written
// here passes brokenRule when read back.
Value Coding<TunnelState>::encode(const TunnelState& state, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("kind", state.kind());
  c.encodeIfPresent("server", state.server());
  c.encodeIfPresent("sinceUnixMillis", state.sinceUnixMillis());
  c.encodeIfPresent("attempt", state.attempt());
  c.encodeIfPresent("failureReason", state.failureReason());
  return c.take();
}

}  // namespace vesk::platform::json
