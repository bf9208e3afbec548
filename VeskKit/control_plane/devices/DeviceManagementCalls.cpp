#include "VeskKit/control_plane/devices/DeviceManagementCalls.hpp"

#include <optional>

#include "VeskKit/control_plane/devices/DeviceLabelRequest.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

namespace vesk {

namespace {

constexpr std::string_view devicesPath = "/v1/me/devices";

constexpr const ControlPlaneCall::FailureMapping<DeviceRevokeFailure>& deviceFailures =
    ControlPlaneCall::signedOutOrRefused<DeviceRevokeFailure>;

// "/v1/me/devices/<id>", then `action` as one more segment when given. The
// id is escaped as one segment by the URL and never again. The calls send
// nothing for an empty id, which would leave "/v1/me/devices/revoke".
platform::URL deviceURL(const ControlPlaneClient& client, std::string_view id,
                        std::optional<std::string_view> action) {
  platform::URL url = client.endpointURL(devicesPath).appendingPathComponent(id);
  if (action) url = url.appendingPathComponent(*action);
  return url;
}

}  // namespace

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeDevice(const ControlPlaneClient& client,
                                                                 std::string_view id, const std::string& bearer,
                                                                 const DeviceKey& key, std::string_view nonce,
                                                                 std::int64_t unixSeconds) {
  if (id.empty()) return Unexpected{DeviceRevokeFailure::unreachable};
  return ControlPlaneCall::read<DeviceRevokeResponse>(deviceFailures, [&] {
    return ControlPlaneCall::signedSend(client, deviceURL(client, id, "revoke"), "POST",
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeAllOtherDevices(const ControlPlaneClient& client,
                                                                          const std::string& bearer,
                                                                          const DeviceKey& key,
                                                                          std::string_view nonce,
                                                                          std::int64_t unixSeconds) {
  return ControlPlaneCall::read<DeviceRevokeResponse>(deviceFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/devices/revoke-all-others", "POST",
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<void, DeviceRevokeFailure> renameDevice(const ControlPlaneClient& client, std::string_view id,
                                                 const std::string& label, const std::string& bearer,
                                                 const DeviceKey& key, std::string_view nonce,
                                                 std::int64_t unixSeconds) {
  if (id.empty()) return Unexpected{DeviceRevokeFailure::unreachable};
  return ControlPlaneCall::read<void>(deviceFailures, [&] {
    return ControlPlaneCall::signedSend(client, deviceURL(client, id, std::nullopt), "PATCH",
                                        DeviceLabelRequest{label}, {bearer, key, std::string(nonce), unixSeconds});
  });
}

}  // namespace vesk
