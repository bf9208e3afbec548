#include "VeskKit/tunnel_config/wire/VPNConnectRequest.hpp"

namespace vesk::platform::json {

VPNConnectRequest Coding<VPNConnectRequest>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return VPNConnectRequest(k.decode<std::string>("node_id"), k.decodeIfPresent<std::string>("protocol"));
}

Value Coding<VPNConnectRequest>::encode(const VPNConnectRequest& request, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("node_id", request.nodeID);
  k.encodeIfPresent("protocol", request.requestedProtocol);
  return k.take();
}

VPNDisconnectRequest Coding<VPNDisconnectRequest>::decode(const Decoder& d) {
  return VPNDisconnectRequest(d.keyed().decode<std::string>("node_id"));
}

Value Coding<VPNDisconnectRequest>::encode(const VPNDisconnectRequest& request, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("node_id", request.nodeID);
  return k.take();
}

}  // namespace vesk::platform::json
