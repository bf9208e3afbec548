#include "VeskKit/tunnel_config/wire/ServerNode.hpp"

#include <utility>

#include "platform/core/Text.hpp"

namespace vesk {

ServerNode::ServerNode(std::string nodeID, std::string region, std::string country, std::string displayName,
                       std::optional<std::string> cityRu, std::optional<double> lat, std::optional<double> lon,
                       std::string endpointIPv4, std::int64_t wgListenPort, std::int64_t probePort,
                       std::int64_t heartbeatAgeSeconds, std::vector<std::string> protocols,
                       std::optional<ProxyAdvert> proxy)
    : nodeID(std::move(nodeID)),
      region(std::move(region)),
      country(std::move(country)),
      displayName(std::move(displayName)),
      cityRu(std::move(cityRu)),
      lat(lat),
      lon(lon),
      endpointIPv4(std::move(endpointIPv4)),
      wgListenPort(wgListenPort),
      probePort(probePort),
      heartbeatAgeSeconds(heartbeatAgeSeconds),
      protocols(std::move(protocols)),
      proxy(proxy) {}

std::string ServerNode::cityName(const std::optional<std::string>& languageCode) const {
  if (languageCode == "ru" && cityRu && !cityRu->empty()) return *cityRu;
  return displayName;
}

bool operator==(const ServerNode& a, const ServerNode& b) {
  using platform::text::sameText;
  return sameText(a.nodeID, b.nodeID) && sameText(a.region, b.region) && sameText(a.country, b.country) &&
         sameText(a.displayName, b.displayName) && sameText(a.cityRu, b.cityRu) && a.lat == b.lat &&
         a.lon == b.lon && sameText(a.endpointIPv4, b.endpointIPv4) && a.wgListenPort == b.wgListenPort &&
         a.probePort == b.probePort && a.heartbeatAgeSeconds == b.heartbeatAgeSeconds &&
         sameText(a.protocols, b.protocols) && a.proxy == b.proxy;
}

}  // namespace vesk

namespace vesk::platform::json {

ProxyAdvert Coding<ProxyAdvert>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return ProxyAdvert{k.decode<std::int64_t>("port"), k.decode<Date>("cert_expires_at")};
}

Value Coding<ProxyAdvert>::encode(const ProxyAdvert& proxy, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("port", proxy.port);
  k.encode("cert_expires_at", proxy.certExpiresAt);
  return k.take();
}

ServerNode Coding<ServerNode>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return ServerNode{k.decode<std::string>("node_id"), k.decode<std::string>("region"),
                    k.decode<std::string>("country"), k.decode<std::string>("display_name"),
                    k.decodeIfPresent<std::string>("city_ru"), k.decodeIfPresent<double>("lat"),
                    k.decodeIfPresent<double>("lon"), k.decode<std::string>("endpoint_ipv4"),
                    k.decode<std::int64_t>("wg_listen_port"), k.decode<std::int64_t>("probe_port"),
                    k.decode<std::int64_t>("heartbeat_age_seconds"), k.decode<std::vector<std::string>>("protocols"),
                    k.decodeIfPresent<ProxyAdvert>("proxy")};
}

Value Coding<ServerNode>::encode(const ServerNode& node, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("region", node.region);
  k.encode("country", node.country);
  k.encodeIfPresent("lat", node.lat);
  k.encodeIfPresent("lon", node.lon);
  k.encode("protocols", node.protocols);
  k.encodeIfPresent("proxy", node.proxy);
  k.encode("node_id", node.nodeID);
  k.encode("display_name", node.displayName);
  k.encodeIfPresent("city_ru", node.cityRu);
  k.encode("endpoint_ipv4", node.endpointIPv4);
  k.encode("wg_listen_port", node.wgListenPort);
  k.encode("probe_port", node.probePort);
  k.encode("heartbeat_age_seconds", node.heartbeatAgeSeconds);
  return k.take();
}

}  // namespace vesk::platform::json
