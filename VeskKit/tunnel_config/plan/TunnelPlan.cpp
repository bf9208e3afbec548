#include "VeskKit/tunnel_config/plan/TunnelPlan.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "VeskKit/tunnel_config/wire/TunnelProtocolName.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

constexpr std::int64_t maximumPort = 65535;

struct Endpoint {
  std::string host;
  std::int64_t port;
};

bool isASCIIDigit(char c) {
  return c >= '0' && c <= '9';
}

// A base-10 integer as the platform reads one: an optional "+" or "-", then
// digits only. Nothing unless the value lies in 1...65535 (a value past the
// 64-bit range lies outside it too).
std::optional<std::int64_t> portNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (!isASCIIDigit(c)) return std::nullopt;
    // Saturates above the range instead of overflowing; the digits are still
    // all checked.
    value = std::min<std::int64_t>(value * 10 + (c - '0'), maximumPort + 1);
  }
  if (negative || value < 1 || value > maximumPort) return std::nullopt;
  return value;
}

// A host holding a control character (C0, DEL or C1) or white space of any
// kind: no name or address does, and such a host could forge log lines or
// reach the tunnel's own configuration text.
bool hasControlOrSpace(std::string_view host) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    const auto byte = static_cast<unsigned char>(host[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < host.size()) {
      const auto next = static_cast<unsigned char>(host[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return platform::text::removingWhitespaceAndNewlines(host).size() != host.size();
}

// "host:port", "[IPv6 literal]:port"; names and IPv4 or IPv6 literals all
// pass, a host with control characters or white space does not. An IPv6
// literal must be bracketed.
std::optional<Endpoint> parseEndpoint(std::string_view endpoint) {
  const std::size_t colon = endpoint.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = endpoint.substr(0, colon);
  const std::string_view portText = endpoint.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  if (host.empty() || portText.empty() || hasControlOrSpace(host)) return std::nullopt;
  const std::optional<std::int64_t> port = portNumber(portText);
  if (!port) return std::nullopt;
  return Endpoint{std::string(host), *port};
}

bool isPlannable(std::string_view protocol) {
  return protocol == TunnelProtocolName::wireguard || protocol == TunnelProtocolName::amneziawg ||
         protocol == TunnelProtocolName::xrayReality || protocol == TunnelProtocolName::xrayRealityXhttp;
}

bool isReality(std::string_view protocol) {
  return protocol == TunnelProtocolName::xrayReality || protocol == TunnelProtocolName::xrayRealityXhttp;
}

std::string serverText(const TunnelServer& server) {
  using platform::text::quotedDebug;
  return "TunnelServer(id: " + quotedDebug(server.id) + ", city: " + quotedDebug(server.city) +
         ", countryCode: " + quotedDebug(server.countryCode) + ")";
}

std::string listText(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += platform::text::quotedDebug(texts[i]);
  }
  return out + "]";
}

const char* boolText(bool value) {
  return value ? "true" : "false";
}

}  // namespace

TunnelPlan::TunnelPlan(TunnelServer server, std::string interfaceAddress, std::vector<std::string> dnsServers,
                       std::int64_t mtu, platform::Bytes peerPublicKey, platform::SecureBytes peerPreSharedKey,
                       std::string peerEndpointHost, std::int64_t peerEndpointPort,
                       std::int64_t persistentKeepaliveSeconds, std::vector<std::string> allowedIPs,
                       std::optional<AWGObfuscation> obfuscation, std::optional<RealityPlan> reality)
    : server(std::move(server)),
      interfaceAddress(std::move(interfaceAddress)),
      dnsServers(std::move(dnsServers)),
      mtu(mtu),
      peerPublicKey(std::move(peerPublicKey)),
      peerPreSharedKey(std::move(peerPreSharedKey)),
      peerEndpointHost(std::move(peerEndpointHost)),
      peerEndpointPort(peerEndpointPort),
      persistentKeepaliveSeconds(persistentKeepaliveSeconds),
      allowedIPs(std::move(allowedIPs)),
      obfuscation(std::move(obfuscation)),
      reality(std::move(reality)) {}

// The order of the checks is part of the contract: of several problems, the
// first one below is the one reported.
TunnelPlan TunnelPlan::make(const VPNConnectResponse& connect, const TunnelServer& server,
                            const TunnelSettings& settings) {
  const std::string protocol = connect.effectiveProtocol();
  if (!isPlannable(protocol)) throw TunnelPlanError::protocolNotPlannable(protocol);

  if (connect.awg.has_value() != (protocol == TunnelProtocolName::amneziawg)) {
    throw TunnelPlanError::protocolBlockMismatch();
  }
  if (connect.reality.has_value() != isReality(protocol)) throw TunnelPlanError::protocolBlockMismatch();
  if (connect.reality &&
      connect.reality->xhttp.has_value() != (protocol == TunnelProtocolName::xrayRealityXhttp)) {
    throw TunnelPlanError::protocolBlockMismatch();
  }

  std::optional<platform::Bytes> realityKey;
  if (connect.reality) {
    if (std::optional<RealityValidationError> rejected = connect.reality->validate()) {
      throw TunnelPlanError::realityParametersRejected(std::move(*rejected));
    }
    // The validation has read the key already; this only keeps it.
    realityKey = connect.reality->x25519PublicKey();
    if (!realityKey) {
      throw TunnelPlanError::realityParametersRejected(RealityValidationError("ServerPubkey", "not valid base64"));
    }
  }

  std::optional<AWGObfuscation> obfuscation;
  if (connect.awg) {
    if (std::optional<AWGValidationError> rejected = connect.awg->params.validate()) {
      throw TunnelPlanError::obfuscationParametersRejected(std::move(*rejected));
    }
    if (connect.awg->listenPort < 1 || connect.awg->listenPort > maximumPort) {
      throw TunnelPlanError::malformedObfuscationPort();
    }
    obfuscation.emplace(connect.awg->params);
  }

  std::optional<platform::Bytes> peerPublicKey = connect.wireGuardServerKey();
  if (!peerPublicKey) throw TunnelPlanError::malformedKey("server_pubkey");
  std::optional<platform::SecureBytes> peerPreSharedKey = connect.preSharedKey();
  if (!peerPreSharedKey) throw TunnelPlanError::malformedKey("psk");

  std::optional<Endpoint> endpoint = parseEndpoint(connect.endpoint);
  if (!endpoint) throw TunnelPlanError::malformedEndpoint();
  const std::int64_t peerEndpointPort = connect.awg ? connect.awg->listenPort : endpoint->port;

  std::optional<RealityPlan> reality;
  if (connect.reality) {
    const RealityConnectBlock& block = *connect.reality;
    RealityPlan::Transport transport = block.xhttp ? RealityPlan::Transport::xhttp(block.xhttp->path, block.xhttp->xhttpMode)
                                                   : RealityPlan::Transport::tcpVision();
    reality.emplace(endpoint->host, block.listenPort, block.sni, std::move(*realityKey), block.uuid,
                    std::move(transport), block.effectiveFingerprint());
  }

  if (!isValidDNSLiteral(connect.assignedIPv4)) throw TunnelPlanError::notAnIPv4Literal("assigned_ipv4");
  if (!connect.dns.empty() && !isValidDNSLiteral(connect.dns)) throw TunnelPlanError::notAnIPv4Literal("dns");

  const std::int64_t mtu = effectiveMTU(settings.customMTU, connect.mtu);

  if (settings.lanBypass) throw TunnelPlanError::lanBypassUnresolvedOnApple();

  // The answer's own allowed-IPs text is deliberately not used.
  std::vector<std::string> allowedIPs{"0.0.0.0/0"};
  if (settings.leakProtection) allowedIPs.emplace_back("::/0");

  std::vector<std::string> dnsServers;
  if (!connect.dns.empty()) dnsServers.push_back(connect.dns);
  if (settings.customDNSIPv4) {
    if (!isValidDNSLiteral(*settings.customDNSIPv4)) throw TunnelPlanError::notAnIPv4Literal("customDNS");
    dnsServers = {*settings.customDNSIPv4};
  }

  return TunnelPlan(server, connect.assignedIPv4 + "/32", std::move(dnsServers), mtu, std::move(*peerPublicKey),
                    std::move(*peerPreSharedKey), std::move(endpoint->host), peerEndpointPort,
                    effectiveKeepalive(settings.customKeepaliveSeconds), std::move(allowedIPs),
                    std::move(obfuscation), std::move(reality));
}

std::int64_t TunnelPlan::effectiveMTU(std::optional<std::int64_t> customMTU, std::int64_t serverMTU) {
  return std::min(std::max(customMTU.value_or(serverMTU), mtuMin), mtuMax);
}

std::int64_t TunnelPlan::effectiveKeepalive(std::optional<std::int64_t> customSeconds) {
  if (!customSeconds) return keepaliveFloorSeconds;
  return std::min(std::max(*customSeconds, keepaliveFloorSeconds), keepaliveCeilingSeconds);
}

bool TunnelPlan::isValidDNSLiteral(std::string_view text) {
  int pieces = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (++pieces > 4) return false;
    if (piece.empty() || piece.size() > 3) return false;
    if (!std::all_of(piece.begin(), piece.end(), isASCIIDigit)) return false;
    if (piece.size() > 1 && piece.front() == '0') return false;
    int value = 0;
    for (char c : piece) value = value * 10 + (c - '0');
    if (value > 255) return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return pieces == 4;
}

std::string TunnelPlan::description() const {
  // The server chooses these texts: quoted, they cannot pass for the rest
  // of a log line.
  using platform::text::quotedDebug;
  return "TunnelPlan(server: " + quotedDebug(server.id) + ", endpoint: " + quotedDebug(peerEndpointHost) + ":" +
         std::to_string(peerEndpointPort) + ", mtu: " + std::to_string(mtu) +
         ", keepalive: " + std::to_string(persistentKeepaliveSeconds) + "s, routes: " +
         std::to_string(allowedIPs.size()) + ", obfuscated: " + boolText(obfuscation.has_value()) +
         ", reality: " + boolText(reality.has_value()) + ", secrets: <redacted>)";
}

platform::Mirror TunnelPlan::customMirror() const {
  return {platform::Mirror::DisplayStyle::structure,
          {{"server", serverText(server)},
           {"peerEndpointHost", peerEndpointHost},
           {"peerEndpointPort", std::to_string(peerEndpointPort)},
           {"mtu", std::to_string(mtu)},
           {"persistentKeepaliveSeconds", std::to_string(persistentKeepaliveSeconds)},
           {"allowedIPs", listText(allowedIPs)},
           {"isObfuscated", boolText(obfuscation.has_value())},
           {"isReality", boolText(reality.has_value())},
           {"secrets", std::string(platform::redacted)}}};
}

bool operator==(const TunnelPlan& a, const TunnelPlan& b) {
  using platform::text::sameText;
  return a.server == b.server && sameText(a.interfaceAddress, b.interfaceAddress) &&
         sameText(a.dnsServers, b.dnsServers) && a.mtu == b.mtu && a.peerPublicKey == b.peerPublicKey &&
         a.peerPreSharedKey == b.peerPreSharedKey && sameText(a.peerEndpointHost, b.peerEndpointHost) &&
         a.peerEndpointPort == b.peerEndpointPort && a.persistentKeepaliveSeconds == b.persistentKeepaliveSeconds &&
         sameText(a.allowedIPs, b.allowedIPs) && a.obfuscation == b.obfuscation && a.reality == b.reality;
}

std::ostream& operator<<(std::ostream& os, const TunnelPlan& plan) {
  return os << plan.description();
}

}  // namespace vesk
