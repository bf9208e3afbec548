#pragma once

// The tunnel calls of the control-plane client: the server list, the
// registration of the device's WireGuard and Reality public keys, and the
// connect and disconnect of a tunnel on a node. Each builds its body, hands
// it to the client's signed pipeline (ControlPlaneClient::signedRequest) with
// the caller's bearer token, device key, server nonce and signing time
// unchanged, and reads the answer's status itself.
//
// Every call blocks on the network (run it through `background`), keeps no
// state and may run concurrently with any other. Whatever the pipeline
// throws (transport errors, clockSkew, origin errors) passes through
// unchanged, and so does an error of the kit's JSON encoder (thrown before
// anything is sent) or decoder (a 2xx answer that does not read as the
// call's result). A 401 the pipeline hands back surfaces as
// unexpectedStatus(401), like any other status outside 200 to 299.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/tunnel_config/wire/KeyRegistration.hpp"
#include "VeskKit/tunnel_config/wire/ServerNode.hpp"
#include "VeskKit/tunnel_config/wire/VPNConnectResponse.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

// GET "/v1/servers": the nodes in the control plane's order. Any status
// outside 200 to 299 throws ControlPlaneError::unexpectedStatus without the
// body being read; one node that cannot be read fails the whole list.
std::vector<ServerNode> servers(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
                                std::string_view nonce, std::int64_t unixSeconds);

// POST "/v1/devices/me/wg-key" with the key's bytes in standard base64 (any
// length is sent as it is). Returns the answer's registration; a status
// outside 200 to 299 throws unexpectedStatus.
WGKeyRegistration registerWGKey(const ControlPlaneClient& client, platform::ByteView publicKey,
                                const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                std::int64_t unixSeconds);

// POST "/v1/devices/me/reality-key", as registerWGKey; a 2xx answer's body
// is not read.
void registerRealityKey(const ControlPlaneClient& client, platform::ByteView publicKey, const std::string& bearer,
                        const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds);

// POST "/v1/vpn/connect": a tunnel on the node, with the protocol asked for
// when one is given. Returns the connect answer. A refusal throws, by status
// and the word of the answer's error body:
//   400 "wg_key_not_registered"       ControlPlaneError::wgKeyNotRegistered
//   400 "reality_key_not_registered"  ControlPlaneError::realityKeyNotRegistered
//   404 or 503 naming an unavailable  ControlPlaneError::nodeUnavailable with
//   node (APIErrorCode::isNodeUnavailable)   the status and the word
//   anything else, or no word         ControlPlaneError::unexpectedStatus
VPNConnectResponse vpnConnect(const ControlPlaneClient& client, const std::string& nodeID,
                              const std::optional<std::string>& requestedProtocol, const std::string& bearer,
                              const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds);

// POST "/v1/vpn/disconnect": releases the node's tunnel. A 2xx answer's body
// is not read; another status throws unexpectedStatus.
void disconnect(const ControlPlaneClient& client, const std::string& nodeID, const std::string& bearer,
                const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
