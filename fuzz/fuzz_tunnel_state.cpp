// Reads arbitrary bytes as the connection-state JSON that the app and its
// tunnel provider exchange. Refusing the input is fine; anything else that
// escapes, or a state that breaks its own invariants or does not survive a
// write and a second read, is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/foundations/TunnelState.hpp"
#include "platform/core/JSON.hpp"

namespace {

using vesk::TunnelState;
using vesk::TunnelStateKind;

bool holdsItsInvariants(const TunnelState& s) {
  const bool server = s.server().has_value();
  const bool since = s.sinceUnixMillis().has_value();
  const bool attempt = s.attempt().has_value();
  const bool reason = s.failureReason().has_value();
  switch (s.kind()) {
    case TunnelStateKind::disconnected: return !server && !since && !attempt && !reason;
    case TunnelStateKind::connecting:
    case TunnelStateKind::disconnecting: return server && !since && !attempt && !reason;
    case TunnelStateKind::connected: return server && since && !attempt && !reason;
    case TunnelStateKind::reconnecting:
      return server && !since && attempt && *s.attempt() >= 1 && *s.attempt() <= TunnelState::maxReconnectAttempt &&
             !reason;
    case TunnelStateKind::failed: return !server && !since && !attempt && reason && s.failureReason()->rendersAsVisibleText();
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = vesk::platform::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TunnelState state = TunnelState::disconnected;
  try {
    state = json::decode<TunnelState>(text);
  } catch (const json::DecodingError&) {
    return 0;
  }
  if (!holdsItsInvariants(state)) std::abort();
  if (json::decode<TunnelState>(json::encode(state)) != state) std::abort();
  return 0;
}
