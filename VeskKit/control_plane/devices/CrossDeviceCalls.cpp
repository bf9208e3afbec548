#include "VeskKit/control_plane/devices/CrossDeviceCalls.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

namespace vesk {

namespace {

// Any failure thrown is unreachable; a refused answer is classified with its
// body; a 2xx body that does not decode is refused.
constexpr ControlPlaneCall::FailureMapping<CrossDeviceFailure> crossDeviceFailures{
    .thrown = [](const std::exception_ptr&) { return CrossDeviceFailure::unreachable; },
    .refused =
        [](const platform::HTTPResponse& response) {
          return classifyCrossDeviceFailure(response.statusCode, response.body);
        },
    .undecodable = [](const platform::HTTPResponse&) { return CrossDeviceFailure::refused; },
};

// A failure thrown is offline when NoNetwork says so, else unreachable; a
// refused answer is classified by its status alone; a 2xx body that does
// not decode is refused.
constexpr ControlPlaneCall::FailureMapping<CrossDeviceInviteFailure> crossDeviceInviteFailures{
    .thrown =
        [](const std::exception_ptr& error) {
          using Failure = CrossDeviceInviteFailure;
          return NoNetwork::isOffline(error) ? Failure::offline : Failure::unreachable;
        },
    .refused =
        [](const platform::HTTPResponse& response) { return classifyCrossDeviceInviteFailure(response.statusCode); },
    .undecodable = [](const platform::HTTPResponse&) { return CrossDeviceInviteFailure::refused; },
};

}  // namespace

Expected<CrossDeviceInvite, CrossDeviceInviteFailure> startCrossDeviceInvite(const ControlPlaneClient& client,
                                                                             const std::string& bearer,
                                                                             const DeviceKey& key,
                                                                             std::string_view nonce,
                                                                             std::int64_t unixSeconds) {
  return ControlPlaneCall::read<CrossDeviceInvite>(crossDeviceInviteFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/cross-device/start", "POST",
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<CrossDevicePending, CrossDeviceFailure> pendingCrossDevice(const ControlPlaneClient& client,
                                                                    const CrossDeviceApproveRequest& request,
                                                                    const std::string& bearer, const DeviceKey& key,
                                                                    std::string_view nonce,
                                                                    std::int64_t unixSeconds) {
  return ControlPlaneCall::read<CrossDevicePending>(crossDeviceFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/cross-device/pending", "POST", request,
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<CrossDeviceApproved, CrossDeviceFailure> approveCrossDevice(const ControlPlaneClient& client,
                                                                     const CrossDeviceApproveRequest& request,
                                                                     const std::string& bearer, const DeviceKey& key,
                                                                     std::string_view nonce,
                                                                     std::int64_t unixSeconds) {
  return ControlPlaneCall::read<CrossDeviceApproved>(crossDeviceFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/cross-device/approve", "POST", request,
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<void, CrossDeviceFailure> denyCrossDevice(const ControlPlaneClient& client,
                                                   const CrossDeviceApproveRequest& request,
                                                   const std::string& bearer, const DeviceKey& key,
                                                   std::string_view nonce, std::int64_t unixSeconds) {
  return ControlPlaneCall::read<void>(crossDeviceFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/cross-device/deny", "POST", request,
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

}  // namespace vesk
