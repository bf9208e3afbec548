#include "VeskKit/control_plane/devices/DeviceManagementCalls.hpp"

#include <optional>

#include "VeskKit/control_plane/devices/DeviceLabelRequest.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

namespace vesk {

namespace {

constexpr std::string_view devicesPath = "/v1/me/devices";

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

// The answer of the steps `send` takes (building the URL, writing the body,
// the pipeline); nothing when one of them failed, in which case nothing
// more was sent, or when there was no device to name.
template <class Send>
std::optional<platform::HTTPResponse> sent(Send&& send) {
  Expected<std::optional<platform::HTTPResponse>, std::exception_ptr> response = ControlPlaneCall::attempt(send);
  if (!response) return std::nullopt;
  return std::move(*response);
}

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeAnswer(
    const std::optional<platform::HTTPResponse>& response) {
  if (!response) return Unexpected{DeviceRevokeFailure::unreachable};
  if (!ControlPlaneCall::isSuccess(*response)) return Unexpected{refusal(*response)};
  Expected<DeviceRevokeResponse, std::exception_ptr> answer =
      ControlPlaneCall::attempt([&] { return ControlPlaneCall::decode<DeviceRevokeResponse>(*response); });
  if (!answer) return Unexpected{DeviceRevokeFailure::refused};
  return std::move(*answer);
}

}  // namespace

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeDevice(const ControlPlaneClient& client,
                                                                 std::string_view id, const std::string& bearer,
                                                                 const DeviceKey& key, std::string_view nonce,
                                                                 std::int64_t unixSeconds) {
  return revokeAnswer(sent([&]() -> std::optional<platform::HTTPResponse> {
    const std::optional<platform::URL> url = deviceURL(client, id, "revoke");
    if (!url) return std::nullopt;
    return ControlPlaneCall::signedSend(client, *url, "POST", {bearer, key, std::string(nonce), unixSeconds});
  }));
}

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeAllOtherDevices(const ControlPlaneClient& client,
                                                                          const std::string& bearer,
                                                                          const DeviceKey& key,
                                                                          std::string_view nonce,
                                                                          std::int64_t unixSeconds) {
  return revokeAnswer(sent([&]() -> std::optional<platform::HTTPResponse> {
    return ControlPlaneCall::signedSend(client, "/v1/me/devices/revoke-all-others", "POST",
                                        {bearer, key, std::string(nonce), unixSeconds});
  }));
}

Expected<void, DeviceRevokeFailure> renameDevice(const ControlPlaneClient& client, std::string_view id,
                                                 const std::string& label, const std::string& bearer,
                                                 const DeviceKey& key, std::string_view nonce,
                                                 std::int64_t unixSeconds) {
  const std::optional<platform::HTTPResponse> response = sent([&]() -> std::optional<platform::HTTPResponse> {
    const std::optional<platform::URL> url = deviceURL(client, id, std::nullopt);
    if (!url) return std::nullopt;
    return ControlPlaneCall::signedSend(client, *url, "PATCH", DeviceLabelRequest{label},
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
  if (!response) return Unexpected{DeviceRevokeFailure::unreachable};
  if (!ControlPlaneCall::isSuccess(*response)) return Unexpected{refusal(*response)};
  return {};
}

}  // namespace vesk
