#include "VeskKit/control_plane/devices/CrossDeviceCalls.hpp"

#include <optional>

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

namespace vesk {

namespace {

template <class Result>
std::optional<Result> decoded(const platform::HTTPResponse& response) {
  Expected<Result, std::exception_ptr> result =
      ControlPlaneCall::attempt([&] { return ControlPlaneCall::decode<Result>(response); });
  if (!result) return std::nullopt;
  return std::move(*result);
}

// The request written and posted; nothing when it could not be written or
// the pipeline threw, in which case nothing more was sent.
std::optional<platform::HTTPResponse> post(const ControlPlaneClient& client, std::string_view path,
                                           const CrossDeviceApproveRequest& request,
                                           const ControlPlaneCredentials& credentials) {
  Expected<platform::HTTPResponse, std::exception_ptr> response =
      ControlPlaneCall::attempt([&] { return ControlPlaneCall::signedSend(client, path, "POST", request, credentials); });
  if (!response) return std::nullopt;
  return std::move(*response);
}

template <class Result>
Expected<Result, CrossDeviceFailure> exchange(const ControlPlaneClient& client, std::string_view path,
                                              const CrossDeviceApproveRequest& request,
                                              const ControlPlaneCredentials& credentials) {
  const std::optional<platform::HTTPResponse> response = post(client, path, request, credentials);
  if (!response) return Unexpected{CrossDeviceFailure::unreachable};
  if (!ControlPlaneCall::isSuccess(*response)) {
    return Unexpected{classifyCrossDeviceFailure(response->statusCode, response->body)};
  }
  std::optional<Result> result = decoded<Result>(*response);
  if (!result) return Unexpected{CrossDeviceFailure::refused};
  return std::move(*result);
}

}  // namespace

Expected<CrossDeviceInvite, CrossDeviceInviteFailure> startCrossDeviceInvite(const ControlPlaneClient& client,
                                                                             const std::string& bearer,
                                                                             const DeviceKey& key,
                                                                             std::string_view nonce,
                                                                             std::int64_t unixSeconds) {
  const ControlPlaneCredentials credentials{bearer, key, std::string(nonce), unixSeconds};
  const Expected<platform::HTTPResponse, std::exception_ptr> response = ControlPlaneCall::attempt(
      [&] { return ControlPlaneCall::signedSend(client, "/v1/me/cross-device/start", "POST", credentials); });
  if (!response) {
    if (NoNetwork::isOffline(response.error())) return Unexpected{CrossDeviceInviteFailure::offline};
    return Unexpected{CrossDeviceInviteFailure::unreachable};
  }
  if (!ControlPlaneCall::isSuccess(*response)) {
    return Unexpected{classifyCrossDeviceInviteFailure(response->statusCode)};
  }
  std::optional<CrossDeviceInvite> invite = decoded<CrossDeviceInvite>(*response);
  if (!invite) return Unexpected{CrossDeviceInviteFailure::refused};
  return std::move(*invite);
}

Expected<CrossDevicePending, CrossDeviceFailure> pendingCrossDevice(const ControlPlaneClient& client,
                                                                    const CrossDeviceApproveRequest& request,
                                                                    const std::string& bearer, const DeviceKey& key,
                                                                    std::string_view nonce,
                                                                    std::int64_t unixSeconds) {
  return exchange<CrossDevicePending>(client, "/v1/me/cross-device/pending", request,
                                      {bearer, key, std::string(nonce), unixSeconds});
}

Expected<CrossDeviceApproved, CrossDeviceFailure> approveCrossDevice(const ControlPlaneClient& client,
                                                                     const CrossDeviceApproveRequest& request,
                                                                     const std::string& bearer, const DeviceKey& key,
                                                                     std::string_view nonce,
                                                                     std::int64_t unixSeconds) {
  return exchange<CrossDeviceApproved>(client, "/v1/me/cross-device/approve", request,
                                       {bearer, key, std::string(nonce), unixSeconds});
}

Expected<void, CrossDeviceFailure> denyCrossDevice(const ControlPlaneClient& client,
                                                   const CrossDeviceApproveRequest& request,
                                                   const std::string& bearer, const DeviceKey& key,
                                                   std::string_view nonce, std::int64_t unixSeconds) {
  const std::optional<platform::HTTPResponse> response =
      post(client, "/v1/me/cross-device/deny", request, {bearer, key, std::string(nonce), unixSeconds});
  if (!response) return Unexpected{CrossDeviceFailure::unreachable};
  if (!ControlPlaneCall::isSuccess(*response)) {
    return Unexpected{classifyCrossDeviceFailure(response->statusCode, response->body)};
  }
  return {};
}

}  // namespace vesk
