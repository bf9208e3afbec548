/*
 * Maps each tunnel state kind to its word and back, and bases hashing and JSON coding on that
 * mapping. The words are spelled in one switch, which the reverse lookup searches, so the two
 * directions cannot disagree.
 */
#include "VeskKit/foundations/TunnelStateKind.hpp"

#include <string>

namespace vesk {

std::string_view rawValue(TunnelStateKind kind) {
  switch (kind) {
    case TunnelStateKind::disconnected: return "disconnected";
    case TunnelStateKind::connecting: return "connecting";
    case TunnelStateKind::connected: return "connected";
    case TunnelStateKind::reconnecting: return "reconnecting";
    case TunnelStateKind::disconnecting: return "disconnecting";
    case TunnelStateKind::failed: return "failed";
  }
  // Only a value outside the enumeration, such as one made by a cast, falls through to this.
  return "disconnected";
}

std::optional<TunnelStateKind> tunnelStateKindFromRawValue(std::string_view word) {
  // A kind missing from allTunnelStateKinds could be written but never read back.
  for (const TunnelStateKind kind : allTunnelStateKinds) {
    if (rawValue(kind) == word) return kind;
  }
  return std::nullopt;
}

}  // namespace vesk

std::size_t std::hash<vesk::TunnelStateKind>::operator()(vesk::TunnelStateKind kind) const noexcept {
  return std::hash<std::string_view>{}(vesk::rawValue(kind));
}

namespace vesk::platform::json {

TunnelStateKind Coding<TunnelStateKind>::decode(const Decoder& d) {
  return decodeRawEnum<TunnelStateKind>(d, "TunnelStateKind", tunnelStateKindFromRawValue);
}

Value Coding<TunnelStateKind>::encode(TunnelStateKind kind, const Encoder&) {
  return std::string(rawValue(kind));
}

}  // namespace vesk::platform::json
