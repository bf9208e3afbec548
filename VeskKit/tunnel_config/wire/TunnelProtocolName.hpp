#pragma once

// The four tunnel protocol words. They appear in a node's protocol list, in
// the connect request and answer, and in the tunnel plan. A word outside these
// four is carried unchanged wherever it is received.

#include <string_view>

namespace vesk::TunnelProtocolName {

// WireGuard; also the protocol of a connect answer that names none.
inline constexpr std::string_view wireguard = "wireguard";
inline constexpr std::string_view amneziawg = "amneziawg";
// VLESS-Reality run by the Xray core.
inline constexpr std::string_view xrayReality = "xray-reality";
// VLESS-Reality over the xhttp transport.
inline constexpr std::string_view xrayRealityXhttp = "xray-reality-xhttp";

}  // namespace vesk::TunnelProtocolName
