#pragma once

// The user's tunnel options, carried inside the tunnel configuration blob.
// The tunnel plan reads them: keepalive and MTU wishes (clamped there), the
// IPv6 default route, LAN bypass and a DNS server of the user's own.
//
// JSON form: every key optional. A missing or null "custom_keepalive_seconds",
// "custom_mtu" or "custom_dns_ipv4" reads as absent, a missing or null
// "leak_protection" as true and "lan_bypass" as false; a present key of the
// wrong JSON type fails the whole document; other keys are ignored. Written
// in the order "custom_keepalive_seconds", "custom_mtu", "leak_protection",
// "lan_bypass", "custom_dns_ipv4", absent members left out.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/JSON.hpp"

namespace vesk {

struct TunnelSettings {
  // Persistent keepalive wanted by the user; absent means the default.
  std::optional<std::int64_t> customKeepaliveSeconds;
  // MTU wanted by the user; absent means the connect answer's.
  std::optional<std::int64_t> customMTU;
  // Also route all IPv6 traffic through the tunnel.
  bool leakProtection;
  // No plan is made while this is on.
  bool lanBypass;
  // A DNS server replacing the server's; must be a dotted IPv4 literal.
  std::optional<std::string> customDNSIPv4;

  TunnelSettings(std::optional<std::int64_t> customKeepaliveSeconds, std::optional<std::int64_t> customMTU,
                 bool leakProtection, bool lanBypass, std::optional<std::string> customDNSIPv4)
      : customKeepaliveSeconds(customKeepaliveSeconds),
        customMTU(customMTU),
        leakProtection(leakProtection),
        lanBypass(lanBypass),
        customDNSIPv4(std::move(customDNSIPv4)) {}

  // Nothing custom, leak protection on, LAN bypass off.
  static const TunnelSettings secureDefault;

  // Member by member; the DNS text as Unicode text.
  friend bool operator==(const TunnelSettings& a, const TunnelSettings& b);
};

inline const TunnelSettings TunnelSettings::secureDefault{std::nullopt, std::nullopt, true, false, std::nullopt};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<TunnelSettings> {
  static TunnelSettings decode(const Decoder& d);
  static Value encode(const TunnelSettings& settings, const Encoder& e);
};

}  // namespace vesk::platform::json
