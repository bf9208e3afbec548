#include "tests/support/net/StandInTunnelRoutes.hpp"

#include <algorithm>
#include <ctime>

#include "platform/net/Base64.hpp"

namespace vesk::testing {

namespace {

using Exchange = StandInControlPlane::Exchange;
using JSON = StandInControlPlane::JSON;

constexpr std::int64_t allocationLifetime = 24 * 3600;

bool isRealityWord(const std::string& word) { return word == "xray-reality" || word == "xray-reality-xhttp"; }

// 32 bytes counting up from `first`, in standard base64.
platform::Bytes countingKey(std::uint8_t first) {
  platform::Bytes bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// A member of the body that must be a string; answers 400 "invalid_request"
// and gives nothing otherwise.
std::optional<std::string> stringMember(Exchange& x, const char* key) {
  const std::optional<JSON> body = x.jsonBody();
  if (!body || !body->is_object() || !body->contains(key) || !(*body)[key].is_string()) {
    x.answerError(400, "invalid_request");
    return std::nullopt;
  }
  return (*body)[key].get<std::string>();
}

bool isKey(const std::string& text) {
  const std::optional<platform::Bytes> bytes = platform::base64::decode(text);
  return bytes && bytes->size() == 32;
}

}  // namespace

JSON StandInTunnels::node(const std::string& nodeID, std::vector<std::string> protocols) {
  return {
      {"node_id", nodeID},
      {"region", "eu-central"},
      {"country", "DE"},
      {"display_name", "Frankfurt"},
      {"city_ru", "Франкфурт"},
      {"lat", 50.1109},
      {"lon", 8.6821},
      {"endpoint_ipv4", "203.0.113.7"},
      {"wg_listen_port", 51820},
      {"probe_port", 9100},
      {"heartbeat_age_seconds", 4},
      {"protocols", std::move(protocols)},
      {"proxy", nullptr},
  };
}

void StandInTunnels::addNode(JSON node) {
  std::lock_guard lock(mutex_);
  nodes_.push_back(std::move(node));
}

void StandInTunnels::refuse(const std::string& nodeID, int status, std::string word) {
  std::lock_guard lock(mutex_);
  refusals_[nodeID] = {status, std::move(word)};
}

std::optional<std::string> StandInTunnels::wgKey(const std::string& deviceID) const {
  std::lock_guard lock(mutex_);
  const auto it = wgKeys_.find(deviceID);
  return it == wgKeys_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::string> StandInTunnels::realityKey(const std::string& deviceID) const {
  std::lock_guard lock(mutex_);
  const auto it = realityKeys_.find(deviceID);
  return it == realityKeys_.end() ? std::nullopt : std::optional(it->second);
}

std::set<std::string> StandInTunnels::tunnels(const std::string& deviceID) const {
  std::lock_guard lock(mutex_);
  const auto it = tunnels_.find(deviceID);
  return it == tunnels_.end() ? std::set<std::string>{} : it->second;
}

void StandInTunnels::serveServers(Exchange& x) {
  if (!x.requireSignedSession()) return;
  std::lock_guard lock(mutex_);
  x.answerJSON(200, {{"servers", nodes_}});
}

void StandInTunnels::serveKey(Exchange& x, bool reality) {
  if (!x.requireSignedSession()) return;
  const std::optional<std::string> key = stringMember(x, reality ? "reality_public_key" : "wg_public_key");
  if (!key) return;
  if (!isKey(*key)) return x.answerError(400, "invalid_public_key");
  const std::string& device = *x.deviceID;
  std::lock_guard lock(mutex_);
  if (reality) {
    realityKeys_[device] = *key;
    x.response.status = 204;
    return;
  }
  wgKeys_[device] = *key;
  auto [address, added] = assignedAddresses_.try_emplace(device);
  if (added) address->second = "10.66.0." + std::to_string(assignedAddresses_.size() + 1);
  x.answerJSON(200, {{"assigned_ipv4", address->second}});
}

void StandInTunnels::serveConnect(Exchange& x) {
  if (!x.requireSignedSession()) return;
  const std::optional<std::string> nodeID = stringMember(x, "node_id");
  if (!nodeID) return;
  const JSON body = *x.jsonBody();
  std::optional<std::string> requested;
  if (body.contains("protocol") && body["protocol"].is_string()) requested = body["protocol"].get<std::string>();
  const std::string& device = *x.deviceID;

  std::lock_guard lock(mutex_);
  const auto found = std::find_if(nodes_.begin(), nodes_.end(),
                                 [&](const JSON& n) { return n["node_id"].get<std::string>() == *nodeID; });
  if (found == nodes_.end()) return x.answerError(404, "node_not_found");
  if (const auto refusal = refusals_.find(*nodeID); refusal != refusals_.end()) {
    return x.answerError(refusal->second.first, refusal->second.second);
  }
  const auto protocols = (*found)["protocols"].get<std::vector<std::string>>();
  if (protocols.empty()) return x.answerError(400, "protocol_not_supported");
  const std::string protocol = requested.value_or(protocols.front());
  if (std::find(protocols.begin(), protocols.end(), protocol) == protocols.end()) {
    return x.answerError(400, "protocol_not_supported");
  }
  if (isRealityWord(protocol) && !realityKeys_.count(device)) return x.answerError(400, "reality_key_not_registered");
  if (!isRealityWord(protocol) && !wgKeys_.count(device)) return x.answerError(400, "wg_key_not_registered");

  tunnels_[device].insert(*nodeID);
  const std::string host = (*found)["endpoint_ipv4"].get<std::string>();
  JSON answer = {
      {"tunnel_id", "tun-" + std::to_string(++tunnelCounter_)},
      {"node_id", *nodeID},
      {"endpoint", host + ":" + std::to_string((*found)["wg_listen_port"].get<std::int64_t>())},
      {"server_pubkey", platform::base64::encode(countingKey(0x10))},
      {"psk", platform::base64::encode(countingKey(0xa0))},
      {"assigned_ipv4", assignedAddresses_.count(device) ? assignedAddresses_[device] : "10.66.0.250"},
      {"allowed_ips", "0.0.0.0/0"},
      {"dns", "10.66.0.1"},
      {"mtu", 1380},
      {"expires_at", StandInControlPlane::rfc3339(x.plane.now() + allocationLifetime)},
      {"protocol", protocol},
  };
  if (protocol == "amneziawg") {
    answer["awg"] = {{"listen_port", 51821},
                     {"params",
                      {{"jc", 4},
                       {"jmin", 40},
                       {"jmax", 70},
                       {"s1", 15},
                       {"s2", 20},
                       {"h1", 1234567891},
                       {"h2", 1987654321},
                       {"h3", 1122334455},
                       {"h4", 1555666777}}}};
  }
  if (isRealityWord(protocol)) {
    answer["reality"] = {{"listen_port", 8443},
                         {"sni", "www.example.com"},
                         {"server_pubkey", platform::base64::encodeURLNoPad(countingKey(0x40))},
                         {"uuid", "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"},
                         {"fingerprint", "chrome"}};
    if (protocol == "xray-reality-xhttp") {
      answer["reality"]["xhttp"] = {{"path", "/0123456789abcdef"}, {"xhttp_mode", "stream-one"}};
    }
  }
  x.answerJSON(200, answer);
}

void StandInTunnels::serveDisconnect(Exchange& x) {
  if (!x.requireSignedSession()) return;
  const std::optional<std::string> nodeID = stringMember(x, "node_id");
  if (!nodeID) return;
  std::lock_guard lock(mutex_);
  tunnels_[*x.deviceID].erase(*nodeID);
  x.response.status = 204;
}

void addTunnelRoutes(StandInControlPlane& plane, StandInTunnels& tunnels) {
  plane.route("GET", "/v1/servers", [&tunnels](Exchange& x) { tunnels.serveServers(x); });
  plane.route("POST", "/v1/devices/me/wg-key", [&tunnels](Exchange& x) { tunnels.serveKey(x, false); });
  plane.route("POST", "/v1/devices/me/reality-key", [&tunnels](Exchange& x) { tunnels.serveKey(x, true); });
  plane.route("POST", "/v1/vpn/connect", [&tunnels](Exchange& x) { tunnels.serveConnect(x); });
  plane.route("POST", "/v1/vpn/disconnect", [&tunnels](Exchange& x) { tunnels.serveDisconnect(x); });
}

}  // namespace vesk::testing
