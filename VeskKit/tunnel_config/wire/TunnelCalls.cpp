#include "VeskKit/tunnel_config/wire/TunnelCalls.hpp"

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/tunnel_config/wire/ServersResponse.hpp"
#include "VeskKit/tunnel_config/wire/VPNConnectRequest.hpp"
#include "platform/net/Base64.hpp"

namespace vesk {

namespace {

// The word of the control plane's error body; none when the body is not one.
std::optional<std::string> errorWord(const platform::HTTPResponse& response) {
  try {
    return ControlPlaneCall::decode<APIErrorEnvelope>(response).error;
  } catch (const platform::json::DecodingError&) {
    return std::nullopt;
  }
}

ControlPlaneError connectRefusal(const platform::HTTPResponse& response) {
  const int status = response.statusCode;
  const std::optional<std::string> word = errorWord(response);
  if (status == 400 && word == APIErrorCode::wgKeyNotRegistered) return ControlPlaneError::wgKeyNotRegistered();
  if (status == 400 && word == APIErrorCode::realityKeyNotRegistered) {
    return ControlPlaneError::realityKeyNotRegistered();
  }
  if ((status == 404 || status == 503) && APIErrorCode::isNodeUnavailable(status, word)) {
    return ControlPlaneError::nodeUnavailable(status, *word);
  }
  return ControlPlaneError::unexpectedStatus(status);
}

}  // namespace

std::vector<ServerNode> servers(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
                                std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse response =
      ControlPlaneCall::signedSend(client, "/v1/servers", "GET", {bearer, key, std::string(nonce), unixSeconds});
  return ControlPlaneCall::decodeSuccess<ServersResponse>(response).servers;
}

WGKeyRegistration registerWGKey(const ControlPlaneClient& client, platform::ByteView publicKey,
                                const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                std::int64_t unixSeconds) {
  const platform::HTTPResponse response =
      ControlPlaneCall::signedSend(client, "/v1/devices/me/wg-key", "POST",
                                   WGKeyRegistrationRequest(platform::base64::encode(publicKey)),
                                   {bearer, key, std::string(nonce), unixSeconds});
  return ControlPlaneCall::decodeSuccess<WGKeyRegistration>(response);
}

void registerRealityKey(const ControlPlaneClient& client, platform::ByteView publicKey, const std::string& bearer,
                        const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  ControlPlaneCall::requireSuccess(ControlPlaneCall::signedSend(
      client, "/v1/devices/me/reality-key", "POST", RealityKeyRegistrationRequest(platform::base64::encode(publicKey)),
      {bearer, key, std::string(nonce), unixSeconds}));
}

VPNConnectResponse vpnConnect(const ControlPlaneClient& client, const std::string& nodeID,
                              const std::optional<std::string>& requestedProtocol, const std::string& bearer,
                              const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse response =
      ControlPlaneCall::signedSend(client, "/v1/vpn/connect", "POST", VPNConnectRequest(nodeID, requestedProtocol),
                                   {bearer, key, std::string(nonce), unixSeconds});
  if (!ControlPlaneCall::isSuccess(response)) throw connectRefusal(response);
  return ControlPlaneCall::decode<VPNConnectResponse>(response);
}

void disconnect(const ControlPlaneClient& client, const std::string& nodeID, const std::string& bearer,
                const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  ControlPlaneCall::requireSuccess(ControlPlaneCall::signedSend(client, "/v1/vpn/disconnect", "POST",
                                                                VPNDisconnectRequest(nodeID),
                                                                {bearer, key, std::string(nonce), unixSeconds}));
}

}  // namespace vesk
