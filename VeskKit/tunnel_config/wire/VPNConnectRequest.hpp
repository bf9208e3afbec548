#pragma once

// The bodies of the connect and disconnect calls. The node travels only
// inside the body, as the server list gave it; nothing checks or escapes it,
// and the protocol word goes as the app chose it, listed or not.
//
// JSON forms: {"node_id": text, "protocol": text} with "protocol" optional
// (left out when absent, never written as null) and {"node_id": text}; other
// keys are ignored.

#include <optional>
#include <string>
#include <utility>

#include "platform/core/Text.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct VPNConnectRequest {
  std::string nodeID;
  // A protocol word (TunnelProtocolName); absent lets the control plane
  // choose.
  std::optional<std::string> requestedProtocol;

  VPNConnectRequest(std::string nodeID, std::optional<std::string> requestedProtocol)
      : nodeID(std::move(nodeID)), requestedProtocol(std::move(requestedProtocol)) {}

  friend bool operator==(const VPNConnectRequest& a, const VPNConnectRequest& b) {
    using platform::text::sameText;
    return sameText(a.nodeID, b.nodeID) && sameText(a.requestedProtocol, b.requestedProtocol);
  }
};

struct VPNDisconnectRequest {
  std::string nodeID;

  explicit VPNDisconnectRequest(std::string nodeID) : nodeID(std::move(nodeID)) {}

  friend bool operator==(const VPNDisconnectRequest& a, const VPNDisconnectRequest& b) {
    return platform::text::sameText(a.nodeID, b.nodeID);
  }
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VPNConnectRequest> {
  static VPNConnectRequest decode(const Decoder& d);
  static Value encode(const VPNConnectRequest& request, const Encoder& e);
};

template <>
struct Coding<VPNDisconnectRequest> {
  static VPNDisconnectRequest decode(const Decoder& d);
  static Value encode(const VPNDisconnectRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
