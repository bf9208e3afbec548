#pragma once

// The validated, fully resolved tunnel the packet-tunnel provider brings up:
// the WireGuard interface and peer, the AmneziaWG obfuscation when the server
// speaks AmneziaWG, and the VLESS-Reality plan when the traffic goes through
// the Xray core. Made from a connect answer, the chosen server and the
// user's settings by a pure function that either returns a complete plan or
// throws the first problem it finds; callable from any thread.
//
// The plan holds the server's keys and the Reality identifiers: its
// description and mirror show neither. The device's interface private key
// is not part of it (the provider takes it from the stored blob).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/foundations/TunnelServer.hpp"
#include "VeskKit/tunnel_config/plan/AWGObfuscation.hpp"
#include "VeskKit/tunnel_config/plan/RealityPlan.hpp"
#include "VeskKit/tunnel_config/plan/TunnelPlanError.hpp"
#include "VeskKit/tunnel_config/plan/TunnelSettings.hpp"
#include "VeskKit/tunnel_config/wire/VPNConnectResponse.hpp"
#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

struct TunnelPlan {
  static constexpr std::int64_t keepaliveFloorSeconds = 25;
  static constexpr std::int64_t keepaliveCeilingSeconds = 120;
  static constexpr std::int64_t mtuMin = 1280;
  static constexpr std::int64_t mtuMax = 1500;

  TunnelServer server;
  // The assigned IPv4 address followed by "/32".
  std::string interfaceAddress;
  // None or one IPv4 literal: the user's own DNS server, else the answer's.
  std::vector<std::string> dnsServers;
  // Within mtuMin...mtuMax.
  std::int64_t mtu;
  // The server's WireGuard public key, 32 bytes.
  platform::Bytes peerPublicKey;
  // The pre-shared key, 32 bytes.
  platform::SecureBytes peerPreSharedKey;
  // The endpoint's host, an IPv6 literal without its brackets.
  std::string peerEndpointHost;
  // The endpoint's port, or the AmneziaWG listen port when the server speaks
  // AmneziaWG.
  std::int64_t peerEndpointPort;
  // Within keepaliveFloorSeconds...keepaliveCeilingSeconds.
  std::int64_t persistentKeepaliveSeconds;
  // "0.0.0.0/0", then "::/0" when leak protection is on.
  std::vector<std::string> allowedIPs;
  // Present exactly for "amneziawg".
  std::optional<AWGObfuscation> obfuscation;
  // Present exactly for "xray-reality" and "xray-reality-xhttp".
  std::optional<RealityPlan> reality;

  TunnelPlan(TunnelServer server, std::string interfaceAddress, std::vector<std::string> dnsServers, std::int64_t mtu,
             platform::Bytes peerPublicKey, platform::SecureBytes peerPreSharedKey, std::string peerEndpointHost,
             std::int64_t peerEndpointPort, std::int64_t persistentKeepaliveSeconds,
             std::vector<std::string> allowedIPs, std::optional<AWGObfuscation> obfuscation,
             std::optional<RealityPlan> reality);

  // The plan for a connect answer, a server and the user's settings. Checks,
  // in this order, and throws the first failure as a TunnelPlanError: the
  // protocol is one of the four; the AmneziaWG block, the Reality block and
  // its xhttp part are present exactly for their protocols; the Reality
  // block's values; the AmneziaWG parameters and listen port; the server key;
  // the pre-shared key; the endpoint; the assigned address; the answer's DNS
  // server; LAN bypass off; the user's DNS server. MTU and keepalive are
  // clamped, never refused.
  static TunnelPlan make(const VPNConnectResponse& connect, const TunnelServer& server,
                         const TunnelSettings& settings);

  // The custom MTU when present, else the server's, raised to mtuMin and
  // then lowered to mtuMax.
  static std::int64_t effectiveMTU(std::optional<std::int64_t> customMTU, std::int64_t serverMTU);
  // keepaliveFloorSeconds when absent; a present value raised to the floor
  // and lowered to the ceiling.
  static std::int64_t effectiveKeepalive(std::optional<std::int64_t> customSeconds);
  // True for exactly four dot-separated pieces of 1 to 3 ASCII digits each,
  // without a leading zero in a piece of more than one digit, each at most
  // 255. No blanks, no shortened forms ("1.2.3"), no octal or hexadecimal,
  // no name lookup.
  static bool isValidDNSLiteral(std::string_view text);

  // "TunnelPlan(server: "fra-01", endpoint: "203.0.113.7":51820, mtu: 1420,
  // keepalive: 25s, routes: 2, obfuscated: false, reality: false, secrets:
  // <redacted>)", the server id and host in their quoted debug forms.
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // "server", "peerEndpointHost", "peerEndpointPort", "mtu",
  // "persistentKeepaliveSeconds", "allowedIPs", "isObfuscated", "isReality",
  // "secrets" ("<redacted>").
  platform::Mirror customMirror() const;

  // Member by member; texts as Unicode text, the pre-shared key in time
  // independent of its content.
  friend bool operator==(const TunnelPlan& a, const TunnelPlan& b);
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const TunnelPlan& plan);
};

}  // namespace vesk
