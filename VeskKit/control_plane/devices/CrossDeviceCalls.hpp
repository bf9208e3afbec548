#pragma once

// The cross-device calls of the control-plane client, made by a signed-in
// device for a new one: ask for an invitation to show as a QR code, and look
// up, approve or deny the request behind a code the new device shows (the
// new device learns the verdict through its own long poll).
//
// Each call hands the client's signed pipeline (ControlPlaneClient::
// signedRequest) its method and path, its body, the content type
// "application/json" and the caller's bearer token, device key, nonce and
// signing time unchanged; every failure, a transport failure included, is a
// result. A call throws only what passes through
// (platform::passesThrough): a CancellationError when its task is
// cancelled, and programming errors. Nothing is refreshed or retried here
// beyond the pipeline's own nonce and clock resends. Every call blocks on
// the network (run it through `background`), keeps no state and may run
// concurrently with any other.

#include <cstdint>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/devices/CrossDeviceApproveRequest.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceApproved.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceFailure.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceInvite.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceInviteFailure.hpp"
#include "VeskKit/control_plane/devices/CrossDevicePending.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/core/Expected.hpp"

namespace vesk {

// POST "/v1/me/cross-device/start", no body. A pipeline error gives offline
// when NoNetwork::isOffline accepts it, else unreachable; a status outside
// 200 to 299 classifyCrossDeviceInviteFailure (the body unread); a 2xx body
// that does not read as the invitation refused.
Expected<CrossDeviceInvite, CrossDeviceInviteFailure> startCrossDeviceInvite(const ControlPlaneClient& client,
                                                                             const std::string& bearer,
                                                                             const DeviceKey& key,
                                                                             std::string_view nonce,
                                                                             std::int64_t unixSeconds);

// POST "/v1/me/cross-device/pending" with the request: who is waiting for
// the code. A body that cannot be written gives unreachable and nothing is
// sent; any pipeline error unreachable; a status outside 200 to 299
// classifyCrossDeviceFailure with the answer's body; a 2xx body that does
// not read as the result refused.
Expected<CrossDevicePending, CrossDeviceFailure> pendingCrossDevice(const ControlPlaneClient& client,
                                                                    const CrossDeviceApproveRequest& request,
                                                                    const std::string& bearer, const DeviceKey& key,
                                                                    std::string_view nonce,
                                                                    std::int64_t unixSeconds);

// POST "/v1/me/cross-device/approve" with the request, as pendingCrossDevice:
// the device the approval paired.
Expected<CrossDeviceApproved, CrossDeviceFailure> approveCrossDevice(const ControlPlaneClient& client,
                                                                     const CrossDeviceApproveRequest& request,
                                                                     const std::string& bearer, const DeviceKey& key,
                                                                     std::string_view nonce,
                                                                     std::int64_t unixSeconds);

// POST "/v1/me/cross-device/deny" with the request, as pendingCrossDevice,
// except that any 2xx answer is success and its body is not read.
Expected<void, CrossDeviceFailure> denyCrossDevice(const ControlPlaneClient& client,
                                                   const CrossDeviceApproveRequest& request,
                                                   const std::string& bearer, const DeviceKey& key,
                                                   std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
