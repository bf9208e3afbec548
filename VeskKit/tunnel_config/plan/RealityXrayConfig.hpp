#pragma once

// The configuration the packet-tunnel provider feeds the Xray core for the
// two VLESS-Reality protocols: one tun inbound, one VLESS outbound with
// Reality security over plain TCP with the Vision flow or over xhttp, a
// silent log and one policy level. Nothing else (no routing, DNS or
// statistics sections). A pure function, callable from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/plan/RealityPlan.hpp"

namespace vesk::RealityXrayConfig {

// The tag of the VLESS outbound.
inline constexpr std::string_view outboundTag = "out-reality";

// The document as UTF-8 bytes: compact, the keys of every object in
// ascending byte order, "/" written as "\/" as the platform's JSON writer
// does (JSON readers take both forms alike). `mtu` is the tun inbound's and
// is written as given, unclamped. It cannot fail: a text of a hand-built
// plan that is not UTF-8 is written with U+FFFD in place of each bad
// sequence. The document holds the plan's Reality identifiers.
std::string json(const RealityPlan& plan, std::int64_t mtu);

}  // namespace vesk::RealityXrayConfig
