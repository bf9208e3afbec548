#pragma once

// The six states of the tunnel, shared by the app, its tunnel provider and the
// widget. The raw words travel in the connection-state JSON, so they are part
// of a wire format and never change.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

enum class TunnelStateKind { disconnected, connecting, connected, reconnecting, disconnecting, failed };

// Every case, in declaration order.
inline constexpr std::array<TunnelStateKind, 6> allTunnelStateKinds = {
    TunnelStateKind::disconnected,  TunnelStateKind::connecting,    TunnelStateKind::connected,
    TunnelStateKind::reconnecting,  TunnelStateKind::disconnecting, TunnelStateKind::failed,
};

// The word that names the kind on the wire ("disconnected", "connecting"...).
std::string_view rawValue(TunnelStateKind kind);

// The kind named exactly (case-sensitively) by `rawValue`; none for any other
// text.
std::optional<TunnelStateKind> tunnelStateKindFromRawValue(std::string_view rawValue);

}  // namespace vesk

template <>
struct std::hash<vesk::TunnelStateKind> {
  std::size_t operator()(vesk::TunnelStateKind kind) const noexcept;
};

namespace vesk::platform::json {

// A single string holding the raw word; any other word is a data-corrupted
// error.
template <>
struct Coding<TunnelStateKind> {
  static TunnelStateKind decode(const Decoder& d);
  static Value encode(TunnelStateKind kind, const Encoder& e);
};

}  // namespace vesk::platform::json
