#include "VeskKit/tunnel_config/wire/TunnelCalls.hpp"

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/wire/ServersResponse.hpp"
#include "VeskKit/tunnel_config/wire/VPNConnectRequest.hpp"
#include "platform/net/Base64.hpp"

namespace vesk {

namespace {

constexpr std::string_view jsonContentType = "application/json";

bool succeeded(const platform::HTTPResponse& response) {
  return response.statusCode >= 200 && response.statusCode <= 299;
}

// Encodes the body before anything is sent, then posts it signed.
template <class Body>
platform::HTTPResponse post(const ControlPlaneClient& client, std::string_view path, const Body& body,
                            const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                            std::int64_t unixSeconds) {
  const std::string encoded = VeskJSON::encoder().encode(body);
  return client.signedRequest(path, "POST", platform::Bytes(encoded.begin(), encoded.end()), jsonContentType,
                              bearer, key, nonce, unixSeconds);
}

template <class Result>
Result decoded(const platform::HTTPResponse& response) {
  return VeskJSON::decoder().decode<Result>(platform::string(response.body));
}

// The word of the control plane's error body; none when the body is not one.
std::optional<std::string> errorWord(const platform::HTTPResponse& response) {
  try {
    return decoded<APIErrorEnvelope>(response).error;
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
      client.signedRequest("/v1/servers", "GET", std::nullopt, jsonContentType, bearer, key, nonce, unixSeconds);
  if (!succeeded(response)) throw ControlPlaneError::unexpectedStatus(response.statusCode);
  return decoded<ServersResponse>(response).servers;
}

WGKeyRegistration registerWGKey(const ControlPlaneClient& client, platform::ByteView publicKey,
                                const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                std::int64_t unixSeconds) {
  const platform::HTTPResponse response =
      post(client, "/v1/devices/me/wg-key", WGKeyRegistrationRequest(platform::base64::encode(publicKey)), bearer,
           key, nonce, unixSeconds);
  if (!succeeded(response)) throw ControlPlaneError::unexpectedStatus(response.statusCode);
  return decoded<WGKeyRegistration>(response);
}

void registerRealityKey(const ControlPlaneClient& client, platform::ByteView publicKey, const std::string& bearer,
                        const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse response =
      post(client, "/v1/devices/me/reality-key", RealityKeyRegistrationRequest(platform::base64::encode(publicKey)),
           bearer, key, nonce, unixSeconds);
  if (!succeeded(response)) throw ControlPlaneError::unexpectedStatus(response.statusCode);
}

VPNConnectResponse vpnConnect(const ControlPlaneClient& client, const std::string& nodeID,
                              const std::optional<std::string>& requestedProtocol, const std::string& bearer,
                              const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse response =
      post(client, "/v1/vpn/connect", VPNConnectRequest(nodeID, requestedProtocol), bearer, key, nonce, unixSeconds);
  if (!succeeded(response)) throw connectRefusal(response);
  return decoded<VPNConnectResponse>(response);
}

void disconnect(const ControlPlaneClient& client, const std::string& nodeID, const std::string& bearer,
                const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse response =
      post(client, "/v1/vpn/disconnect", VPNDisconnectRequest(nodeID), bearer, key, nonce, unixSeconds);
  if (!succeeded(response)) throw ControlPlaneError::unexpectedStatus(response.statusCode);
}

}  // namespace vesk
