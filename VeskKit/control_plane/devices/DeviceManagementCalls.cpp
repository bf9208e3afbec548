#include "VeskKit/control_plane/devices/DeviceManagementCalls.hpp"

#include <optional>

#include "VeskKit/control_plane/devices/DeviceLabelRequest.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {

namespace {

constexpr std::string_view jsonContentType = "application/json";
constexpr std::string_view devicesPath = "/v1/me/devices";

bool succeeded(const platform::HTTPResponse& response) {
  return response.statusCode >= 200 && response.statusCode <= 299;
}

DeviceRevokeFailure refusal(const platform::HTTPResponse& response) {
  return response.statusCode == 401 ? DeviceRevokeFailure::signedOut : DeviceRevokeFailure::refused;
}

// "/v1/me/devices/<id>", then `action` as one more segment when given. The
// id is escaped as one segment by the URL and never again. Nothing for an
// empty id, which would otherwise leave "/v1/me/devices/revoke".
std::optional<platform::URL> deviceURL(const ControlPlaneClient& client, std::string_view id,
                                       std::optional<std::string_view> action) {
  if (id.empty()) return std::nullopt;
  platform::URL url = client.endpointURL(devicesPath).appendingPathComponent(id);
  if (action) url = url.appendingPathComponent(*action);
  return url;
}

// Signs and sends; nothing when the URL could not be built or the pipeline
// threw.
std::optional<platform::HTTPResponse> send(const ControlPlaneClient& client, const platform::URL& url,
                                           std::string_view method, const std::optional<platform::Bytes>& body,
                                           const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                           std::int64_t unixSeconds) {
  try {
    return client.signedRequest(url, method, body, jsonContentType, bearer, key, nonce, unixSeconds);
  } catch (...) {
    return std::nullopt;
  }
}

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeAnswer(
    const std::optional<platform::HTTPResponse>& response) {
  if (!response) return Unexpected{DeviceRevokeFailure::unreachable};
  if (!succeeded(*response)) return Unexpected{refusal(*response)};
  try {
    return VeskJSON::decoder().decode<DeviceRevokeResponse>(platform::string(response->body));
  } catch (...) {
    return Unexpected{DeviceRevokeFailure::refused};
  }
}

}  // namespace

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeDevice(const ControlPlaneClient& client,
                                                                 std::string_view id, const std::string& bearer,
                                                                 const DeviceKey& key, std::string_view nonce,
                                                                 std::int64_t unixSeconds) {
  std::optional<platform::URL> url;
  try {
    url = deviceURL(client, id, "revoke");
  } catch (...) {
  }
  if (!url) return Unexpected{DeviceRevokeFailure::unreachable};
  return revokeAnswer(send(client, *url, "POST", std::nullopt, bearer, key, nonce, unixSeconds));
}

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeAllOtherDevices(const ControlPlaneClient& client,
                                                                          const std::string& bearer,
                                                                          const DeviceKey& key,
                                                                          std::string_view nonce,
                                                                          std::int64_t unixSeconds) {
  std::optional<platform::HTTPResponse> response;
  try {
    response = client.signedRequest("/v1/me/devices/revoke-all-others", "POST", std::nullopt, jsonContentType,
                                    bearer, key, nonce, unixSeconds);
  } catch (...) {
  }
  return revokeAnswer(response);
}

Expected<void, DeviceRevokeFailure> renameDevice(const ControlPlaneClient& client, std::string_view id,
                                                 const std::string& label, const std::string& bearer,
                                                 const DeviceKey& key, std::string_view nonce,
                                                 std::int64_t unixSeconds) {
  std::string body;
  std::optional<platform::URL> url;
  try {
    body = VeskJSON::encoder().encode(DeviceLabelRequest{label});
    url = deviceURL(client, id, std::nullopt);
  } catch (...) {
    return Unexpected{DeviceRevokeFailure::unreachable};
  }
  if (!url) return Unexpected{DeviceRevokeFailure::unreachable};
  const std::optional<platform::HTTPResponse> response =
      send(client, *url, "PATCH", platform::bytes(body), bearer, key, nonce, unixSeconds);
  if (!response) return Unexpected{DeviceRevokeFailure::unreachable};
  if (!succeeded(*response)) return Unexpected{refusal(*response)};
  return {};
}

}  // namespace vesk
