#pragma once

// The device management calls of the control-plane client: revoke one of the
// account's devices, revoke every device but this one, rename a device.
//
// Each call hands the client's signed pipeline its method, URL, body, the
// content type "application/json" and the caller's bearer token, device key,
// nonce and signing time unchanged; every failure is a result. A failure
// the pipeline throws gives unreachable (offline is not told apart), 401
// signedOut, any other status outside 200 to 299 refused. A call throws
// only what passes through (platform::passesThrough): a CancellationError
// when its task is cancelled, and programming errors.
// Nothing is refreshed or retried here beyond the pipeline's own resends.
// Every call blocks on the network (run it through `background`), keeps no
// state and may run concurrently with any other.
//
// The device id is joined into the path as one percent-encoded segment
// ("/", "?", "#", "%", "." and ".." included), so no id can reach another
// endpoint; the path signed is the path sent, encoded once. The control
// plane's own ids travel unchanged. An empty id names no device: the call
// gives unreachable and nothing is sent.

#include <cstdint>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/devices/DeviceRevokeFailure.hpp"
#include "VeskKit/control_plane/devices/DeviceRevokeResponse.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/core/Expected.hpp"

namespace vesk {

// POST "/v1/me/devices/<id>/revoke", no body. A 2xx body that does not read
// as the answer gives refused.
Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeDevice(const ControlPlaneClient& client,
                                                                 std::string_view id, const std::string& bearer,
                                                                 const DeviceKey& key, std::string_view nonce,
                                                                 std::int64_t unixSeconds);

// POST "/v1/me/devices/revoke-all-others", no body, read as revokeDevice.
Expected<DeviceRevokeResponse, DeviceRevokeFailure> revokeAllOtherDevices(const ControlPlaneClient& client,
                                                                          const std::string& bearer,
                                                                          const DeviceKey& key,
                                                                          std::string_view nonce,
                                                                          std::int64_t unixSeconds);

// PATCH "/v1/me/devices/<id>" with {"label": label}. A label that cannot be
// written (not UTF-8) gives unreachable and nothing is sent; any 2xx answer
// is success and its body is not read.
Expected<void, DeviceRevokeFailure> renameDevice(const ControlPlaneClient& client, std::string_view id,
                                                 const std::string& label, const std::string& bearer,
                                                 const DeviceKey& key, std::string_view nonce,
                                                 std::int64_t unixSeconds);

}  // namespace vesk
