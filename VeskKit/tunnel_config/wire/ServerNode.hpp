#pragma once

// One tunnel node of the control plane's server list, and its proxy
// advertisement. Plain values: nothing here is checked beyond its JSON type,
// so an empty text, a negative port or an unknown protocol word is carried
// unchanged for the app to judge.
//
// JSON form, read strictly with the kit's decoder (VeskJSON): a required
// member that is missing, null or of the wrong type fails the whole
// document; "city_ru", "lat", "lon" and "proxy" may be missing or null;
// other keys are ignored. "cert_expires_at" is RFC 3339 text. Written in the
// order "region", "country", "lat", "lon", "protocols", "proxy", "node_id",
// "display_name", "city_ru", "endpoint_ipv4", "wg_listen_port", "probe_port",
// "heartbeat_age_seconds", absent members left out; a proxy writes "port"
// then "cert_expires_at".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct ProxyAdvert {
  std::int64_t port;
  Date certExpiresAt;

  ProxyAdvert(std::int64_t port, Date certExpiresAt) : port(port), certExpiresAt(certExpiresAt) {}

  friend bool operator==(const ProxyAdvert&, const ProxyAdvert&) = default;
};

struct ServerNode {
  // What the connect and disconnect calls take as the node id.
  std::string nodeID;
  std::string region;
  std::string country;
  // The name shown for the node; the city name whenever no Russian name applies.
  std::string displayName;
  std::optional<std::string> cityRu;
  std::optional<double> lat;
  std::optional<double> lon;
  std::string endpointIPv4;
  std::int64_t wgListenPort;
  std::int64_t probePort;
  std::int64_t heartbeatAgeSeconds;
  // TunnelProtocolName words, as the control plane sends them.
  std::vector<std::string> protocols;
  std::optional<ProxyAdvert> proxy;

  ServerNode(std::string nodeID, std::string region, std::string country, std::string displayName,
             std::optional<std::string> cityRu, std::optional<double> lat, std::optional<double> lon,
             std::string endpointIPv4, std::int64_t wgListenPort, std::int64_t probePort,
             std::int64_t heartbeatAgeSeconds, std::vector<std::string> protocols, std::optional<ProxyAdvert> proxy);

  // The city name for a language: `cityRu` when the code is exactly "ru"
  // and `cityRu` is present and not empty; `displayName` in every other case
  // ("RU", "ru-RU" and an absent code included).
  std::string cityName(const std::optional<std::string>& languageCode) const;

  // Member by member; texts as Unicode text, coordinates by value.
  friend bool operator==(const ServerNode& a, const ServerNode& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<ProxyAdvert> {
  static ProxyAdvert decode(const Decoder& d);
  static Value encode(const ProxyAdvert& proxy, const Encoder& e);
};

template <>
struct Coding<ServerNode> {
  static ServerNode decode(const Decoder& d);
  static Value encode(const ServerNode& node, const Encoder& e);
};

}  // namespace vesk::platform::json
