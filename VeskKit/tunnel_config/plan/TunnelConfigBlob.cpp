#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"

#include <ostream>
#include <utility>

#include "platform/core/Text.hpp"
#include "platform/net/SecureBytesCoding.hpp"

namespace vesk {

TunnelConfigBlob::TunnelConfigBlob(std::int64_t schema, VPNConnectResponse connect, TunnelSettings settings,
                                   TunnelServer server, platform::SecureBytes interfacePrivateKey)
    : schema(schema),
      connect(std::move(connect)),
      settings(std::move(settings)),
      server(std::move(server)),
      interfacePrivateKey(std::move(interfacePrivateKey)) {}

TunnelPlan TunnelConfigBlob::plan() const {
  if (interfacePrivateKey.size() != 32) throw TunnelPlanError::malformedKey("interface_private_key");
  return TunnelPlan::make(connect, server, settings);
}

std::string TunnelConfigBlob::description() const {
  // The server chooses these texts: quoted, they cannot pass for the rest
  // of a log line.
  using platform::text::quotedDebug;
  return "TunnelConfigBlob(schema: " + std::to_string(schema) + ", node: " + quotedDebug(connect.nodeID) +
         ", protocol: " + quotedDebug(connect.effectiveProtocol()) + ", keys: <redacted>)";
}

platform::Mirror TunnelConfigBlob::customMirror() const {
  using platform::text::quotedDebug;
  return {platform::Mirror::DisplayStyle::structure,
          {{"schema", std::to_string(schema)},
           {"node", connect.nodeID},
           {"protocol", connect.effectiveProtocol()},
           {"server", "TunnelServer(id: " + quotedDebug(server.id) + ", city: " + quotedDebug(server.city) +
                          ", countryCode: " + quotedDebug(server.countryCode) + ")"},
           {"secrets", std::string(platform::redacted)}}};
}

std::ostream& operator<<(std::ostream& os, const TunnelConfigBlob& blob) {
  return os << blob.description();
}

}  // namespace vesk

namespace vesk::platform::json {

TunnelConfigBlob Coding<TunnelConfigBlob>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return TunnelConfigBlob{k.decode<std::int64_t>("schema"), k.decode<VPNConnectResponse>("connect"),
                          k.decode<TunnelSettings>("settings"), k.decode<TunnelServer>("server"),
                          k.decode<SecureBytes>("interface_private_key")};
}

Value Coding<TunnelConfigBlob>::encode(const TunnelConfigBlob& blob, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("schema", blob.schema);
  k.encode("connect", blob.connect);
  k.encode("settings", blob.settings);
  k.encode("server", blob.server);
  k.encode("interface_private_key", blob.interfacePrivateKey);
  return k.take();
}

}  // namespace vesk::platform::json
