#pragma once

// The tunnel routes of the stand-in control plane: the server list, the two
// key registrations, and connect and disconnect. Every route wants a signed
// session (a registered token and the device's signature). The state lives
// in a StandInTunnels the test keeps beside the stand-in:
// - the nodes the server list gives, in the ServerNode form; a node can be
//   made to refuse connections with a status and word ("node_full" 503);
// - each device's registered WireGuard and Reality keys (standard base64 of
//   32 bytes, else 400 "invalid_public_key"); a WireGuard registration
//   hands out a tunnel address, the same one on every later registration;
// - each device's tunnels: a connect adds one on the node, a disconnect
//   removes it (none there is no failure).
// A connect is refused, in this order, with 404 "node_not_found" for a node
// not listed, the node's own refusal, 400 "protocol_not_supported" for a
// protocol the node does not list, and 400 "wg_key_not_registered" or
// "reality_key_not_registered" when the protocol's key is missing (the two
// Reality words need the Reality key, the others the WireGuard key). The
// protocol defaults to the node's first. Its answer carries the AmneziaWG
// block for "amneziawg" and the Reality block for the Reality words.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

class StandInTunnels {
 public:
  using JSON = StandInControlPlane::JSON;

  // A node in the ServerNode form: "node_id", "endpoint_ipv4",
  // "wg_listen_port" and "protocols" are what the connect route reads.
  static JSON node(const std::string& nodeID, std::vector<std::string> protocols);

  void addNode(JSON node);
  // Connections to the node are refused with this status and word.
  void refuse(const std::string& nodeID, int status, std::string word);

  std::optional<std::string> wgKey(const std::string& deviceID) const;
  std::optional<std::string> realityKey(const std::string& deviceID) const;
  // The nodes the device has a tunnel on.
  std::set<std::string> tunnels(const std::string& deviceID) const;

 private:
  friend void addTunnelRoutes(StandInControlPlane& plane, StandInTunnels& tunnels);

  void serveServers(StandInControlPlane::Exchange& x);
  void serveKey(StandInControlPlane::Exchange& x, bool reality);
  void serveConnect(StandInControlPlane::Exchange& x);
  void serveDisconnect(StandInControlPlane::Exchange& x);

  mutable std::mutex mutex_;
  std::vector<JSON> nodes_;
  std::map<std::string, std::pair<int, std::string>> refusals_;
  std::map<std::string, std::string> wgKeys_;
  std::map<std::string, std::string> assignedAddresses_;
  std::map<std::string, std::string> realityKeys_;
  std::map<std::string, std::set<std::string>> tunnels_;
  int tunnelCounter_ = 0;
};

// Adds the routes to the stand-in; `tunnels` must outlive it.
void addTunnelRoutes(StandInControlPlane& plane, StandInTunnels& tunnels);

}  // namespace vesk::testing
