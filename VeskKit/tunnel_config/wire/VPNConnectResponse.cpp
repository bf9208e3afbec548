#include "VeskKit/tunnel_config/wire/VPNConnectResponse.hpp"

#include <ostream>
#include <utility>

#include <fmt/format.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/wire/TunnelProtocolName.hpp"
#include "platform/core/Text.hpp"
#include "platform/net/Base64.hpp"

namespace vesk {

VPNConnectResponse::VPNConnectResponse(std::string tunnelID, std::string nodeID, std::string endpoint,
                                       std::string serverPubkey, std::string psk, std::string assignedIPv4,
                                       std::string allowedIPs, std::string dns, std::int64_t mtu, Date expiresAt,
                                       std::optional<std::string> negotiatedProtocol,
                                       std::optional<AWGConnectBlock> awg,
                                       std::optional<RealityConnectBlock> reality,
                                       std::optional<std::string> entryNodeID)
    : tunnelID(std::move(tunnelID)),
      nodeID(std::move(nodeID)),
      endpoint(std::move(endpoint)),
      serverPubkey(std::move(serverPubkey)),
      psk(std::move(psk)),
      assignedIPv4(std::move(assignedIPv4)),
      allowedIPs(std::move(allowedIPs)),
      dns(std::move(dns)),
      mtu(mtu),
      expiresAt(expiresAt),
      negotiatedProtocol(std::move(negotiatedProtocol)),
      entryNodeID(std::move(entryNodeID)),
      awg(std::move(awg)),
      reality(std::move(reality)) {}

std::string VPNConnectResponse::effectiveProtocol() const {
  if (negotiatedProtocol && !negotiatedProtocol->empty()) return *negotiatedProtocol;
  return std::string(TunnelProtocolName::wireguard);
}

namespace {

std::optional<platform::Bytes> key32(std::string_view base64Text) {
  std::optional<platform::Bytes> bytes = platform::base64::decode(base64Text);
  if (!bytes || bytes->size() != 32) {
    if (bytes) platform::wipe(*bytes);
    return std::nullopt;
  }
  return bytes;
}

// The kit's date text; a date outside its four-digit years as seconds since 1970.
std::string expiryText(Date date) {
  if (auto text = VeskJSON::rfc3339String(date)) return *text;
  return fmt::format("{} s since 1970", date.timeIntervalSince1970());
}

}  // namespace

std::optional<platform::Bytes> VPNConnectResponse::wireGuardServerKey() const {
  return key32(serverPubkey);
}

std::optional<platform::SecureBytes> VPNConnectResponse::preSharedKey() const {
  std::optional<platform::Bytes> bytes = key32(psk);
  if (!bytes) return std::nullopt;
  platform::SecureBytes key(*bytes);
  platform::wipe(*bytes);
  return key;
}

std::string VPNConnectResponse::description() const {
  // The server chooses these texts: quoted, they cannot pass for the rest
  // of a log line.
  using platform::text::quotedDebug;
  return "VPNConnectResponse(node: " + quotedDebug(nodeID) + ", protocol: " + quotedDebug(effectiveProtocol()) +
         ", endpoint: " + quotedDebug(endpoint) + ", mtu: " + std::to_string(mtu) + ", secrets: <redacted>)";
}

platform::Mirror VPNConnectResponse::customMirror() const {
  return {platform::Mirror::DisplayStyle::structure,
          {{"tunnelID", tunnelID},
           {"nodeID", nodeID},
           {"endpoint", endpoint},
           {"effectiveProtocol", effectiveProtocol()},
           {"mtu", std::to_string(mtu)},
           {"expiresAt", expiryText(expiresAt)},
           {"secrets", std::string(platform::redacted)}}};
}

bool operator==(const VPNConnectResponse& a, const VPNConnectResponse& b) {
  using platform::text::sameText;
  return sameText(a.tunnelID, b.tunnelID) && sameText(a.nodeID, b.nodeID) && sameText(a.endpoint, b.endpoint) &&
         sameText(a.serverPubkey, b.serverPubkey) && sameText(a.psk, b.psk) &&
         sameText(a.assignedIPv4, b.assignedIPv4) && sameText(a.allowedIPs, b.allowedIPs) &&
         sameText(a.dns, b.dns) && a.mtu == b.mtu && a.expiresAt == b.expiresAt &&
         sameText(a.negotiatedProtocol, b.negotiatedProtocol) && sameText(a.entryNodeID, b.entryNodeID) &&
         a.awg == b.awg && a.reality == b.reality;
}

std::ostream& operator<<(std::ostream& os, const VPNConnectResponse& response) {
  return os << response.description();
}

}  // namespace vesk

namespace vesk::platform::json {

VPNConnectResponse Coding<VPNConnectResponse>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  // Members are read in the order they are declared, so that of several bad
  // members the first one is the one reported.
  std::string tunnelID = k.decode<std::string>("tunnel_id");
  std::string nodeID = k.decode<std::string>("node_id");
  std::string endpoint = k.decode<std::string>("endpoint");
  std::string serverPubkey = k.decode<std::string>("server_pubkey");
  std::string psk = k.decode<std::string>("psk");
  std::string assignedIPv4 = k.decode<std::string>("assigned_ipv4");
  std::string allowedIPs = k.decode<std::string>("allowed_ips");
  std::string dns = k.decode<std::string>("dns");
  const auto mtu = k.decode<std::int64_t>("mtu");
  const Date expiresAt = k.decode<Date>("expires_at");
  std::optional<std::string> negotiatedProtocol = k.decodeIfPresent<std::string>("protocol");
  std::optional<std::string> entryNodeID = k.decodeIfPresent<std::string>("entry_node_id");
  std::optional<AWGConnectBlock> awg = k.decodeIfPresent<AWGConnectBlock>("awg");
  std::optional<RealityConnectBlock> reality = k.decodeIfPresent<RealityConnectBlock>("reality");
  return VPNConnectResponse(std::move(tunnelID), std::move(nodeID), std::move(endpoint), std::move(serverPubkey),
                            std::move(psk), std::move(assignedIPv4), std::move(allowedIPs), std::move(dns), mtu,
                            expiresAt, std::move(negotiatedProtocol), std::move(awg), std::move(reality),
                            std::move(entryNodeID));
}

Value Coding<VPNConnectResponse>::encode(const VPNConnectResponse& response, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("endpoint", response.endpoint);
  k.encode("psk", response.psk);
  k.encode("dns", response.dns);
  k.encode("mtu", response.mtu);
  k.encodeIfPresent("awg", response.awg);
  k.encodeIfPresent("reality", response.reality);
  k.encode("tunnel_id", response.tunnelID);
  k.encode("node_id", response.nodeID);
  k.encode("server_pubkey", response.serverPubkey);
  k.encode("assigned_ipv4", response.assignedIPv4);
  k.encode("allowed_ips", response.allowedIPs);
  k.encode("expires_at", response.expiresAt);
  k.encodeIfPresent("protocol", response.negotiatedProtocol);
  k.encodeIfPresent("entry_node_id", response.entryNodeID);
  return k.take();
}

}  // namespace vesk::platform::json
