#pragma once

// The control plane's answer to the connect call: everything needed to bring
// up one tunnel on one node. It is both received and stored (whole, inside
// the tunnel configuration blob), so its JSON form is fixed in both
// directions. It holds secrets (the pre-shared key, the Reality identifiers,
// the obfuscation parameters): the description and the mirror never show
// them. Decoding checks JSON types only; the tunnel plan and the validators
// check the values.
//
// JSON form, read with the kit's decoder (VeskJSON): "tunnel_id", "node_id",
// "endpoint", "server_pubkey", "psk", "assigned_ipv4", "allowed_ips", "dns",
// "mtu" and "expires_at" (RFC 3339) required; "protocol", "entry_node_id",
// "awg" and "reality" may be missing or null; other keys are ignored at
// every level. Written in the order "endpoint", "psk", "dns", "mtu", "awg",
// "reality", "tunnel_id", "node_id", "server_pubkey", "assigned_ipv4",
// "allowed_ips", "expires_at", "protocol", "entry_node_id", absent members
// left out. Writing fails with an EncodingError when the expiry lies outside
// the years the date text can hold, rather than storing an answer that would
// not read back.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "VeskKit/tunnel_config/wire/AWGConnectBlock.hpp"
#include "VeskKit/tunnel_config/wire/RealityConnectBlock.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

struct VPNConnectResponse {
  // The tunnel's identifier given by the control plane.
  std::string tunnelID;
  // The node that serves the tunnel.
  std::string nodeID;
  // Host and port of the node.
  std::string endpoint;
  // The server's WireGuard public key, standard base64 of 32 bytes.
  std::string serverPubkey;
  // The WireGuard pre-shared key, standard base64 of 32 bytes.
  std::string psk;
  // The device's tunnel address, an IPv4 literal.
  std::string assignedIPv4;
  // The routes the control plane proposes; carried, not planned from.
  std::string allowedIPs;
  // The tunnel's DNS server, an IPv4 literal, or empty for none.
  std::string dns;
  std::int64_t mtu;
  // When the tunnel allocation expires.
  Date expiresAt;
  // The protocol the control plane chose, a TunnelProtocolName word.
  std::optional<std::string> negotiatedProtocol;
  std::optional<std::string> entryNodeID;
  std::optional<AWGConnectBlock> awg;
  std::optional<RealityConnectBlock> reality;

  VPNConnectResponse(std::string tunnelID, std::string nodeID, std::string endpoint, std::string serverPubkey,
                     std::string psk, std::string assignedIPv4, std::string allowedIPs, std::string dns,
                     std::int64_t mtu, Date expiresAt, std::optional<std::string> negotiatedProtocol,
                     std::optional<AWGConnectBlock> awg, std::optional<RealityConnectBlock> reality,
                     std::optional<std::string> entryNodeID);

  // `negotiatedProtocol` when present and not empty, else "wireguard". A word
  // that is no TunnelProtocolName comes back unchanged.
  std::string effectiveProtocol() const;

  // `serverPubkey` read as strict standard base64; nothing unless that gives
  // exactly 32 bytes.
  std::optional<platform::Bytes> wireGuardServerKey() const;
  // `psk` under the same rule, in a buffer that is wiped when dropped.
  std::optional<platform::SecureBytes> preSharedKey() const;

  // "VPNConnectResponse(node: <nodeID>, protocol: <effectiveProtocol>,
  // endpoint: <endpoint>, mtu: <mtu>, secrets: <redacted>)", the three texts
  // quoted and escaped.
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // "tunnelID", "nodeID", "endpoint", "effectiveProtocol", "mtu",
  // "expiresAt" (RFC 3339 with milliseconds; seconds since 1970 for a date
  // that form cannot hold), "secrets" ("<redacted>").
  platform::Mirror customMirror() const;

  // Member by member; texts as Unicode text.
  friend bool operator==(const VPNConnectResponse& a, const VPNConnectResponse& b);
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const VPNConnectResponse& response);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VPNConnectResponse> {
  static VPNConnectResponse decode(const Decoder& d);
  static Value encode(const VPNConnectResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
