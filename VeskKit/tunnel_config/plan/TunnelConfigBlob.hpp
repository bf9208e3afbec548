#pragma once

// The one stored form of a tunnel configuration: the connect answer, the
// user's settings, the chosen server and the device's interface private key.
// It lives only in its keychain item and in memory; its description and
// mirror never show the key, the pre-shared key or the Reality identifiers.
// Decoding checks presence and JSON types only: the schema's value, the
// key's length and the connect answer's content are the plan's to judge.
//
// JSON form: "schema", "connect", "settings", "server" and
// "interface_private_key" (standard base64 with padding), all required and
// written in that order by the kit's encoder (VeskJSON), read with the kit's
// decoder.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "VeskKit/foundations/TunnelServer.hpp"
#include "VeskKit/tunnel_config/plan/TunnelPlan.hpp"
#include "VeskKit/tunnel_config/plan/TunnelSettings.hpp"
#include "VeskKit/tunnel_config/wire/VPNConnectResponse.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

struct TunnelConfigBlob {
  // The format version writers put.
  static constexpr std::int64_t currentSchema = 1;

  std::int64_t schema;
  // The control plane's connect answer, whole.
  VPNConnectResponse connect;
  TunnelSettings settings;
  TunnelServer server;
  // The device's raw X25519 private key for the tunnel interface; 32 bytes
  // when valid.
  platform::SecureBytes interfacePrivateKey;

  TunnelConfigBlob(std::int64_t schema, VPNConnectResponse connect, TunnelSettings settings, TunnelServer server,
                   platform::SecureBytes interfacePrivateKey);

  // The tunnel to bring up. Throws TunnelPlanError: malformedKey with
  // "interface_private_key" when the interface key is not exactly 32 bytes,
  // before anything of the connect answer is looked at; otherwise whatever
  // TunnelPlan::make finds. The schema's value is not looked at.
  TunnelPlan plan() const;

  // "TunnelConfigBlob(schema: 1, node: "<node id>", protocol: "<effective
  // protocol>", keys: <redacted>)", both texts in their quoted debug forms.
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // "schema", "node", "protocol", "server" (the server's id, city and
  // country code), "secrets" ("<redacted>").
  platform::Mirror customMirror() const;

  // Member by member; the key bytes in time independent of their content.
  friend bool operator==(const TunnelConfigBlob&, const TunnelConfigBlob&) = default;
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const TunnelConfigBlob& blob);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<TunnelConfigBlob> {
  static TunnelConfigBlob decode(const Decoder& d);
  static Value encode(const TunnelConfigBlob& blob, const Encoder& e);
};

}  // namespace vesk::platform::json
