#include "VeskKit/control_plane/devices/CrossDeviceCalls.hpp"

#include <exception>
#include <optional>

#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {

namespace {

constexpr std::string_view jsonContentType = "application/json";

bool succeeded(const platform::HTTPResponse& response) {
  return response.statusCode >= 200 && response.statusCode <= 299;
}

template <class Result>
std::optional<Result> decoded(const platform::HTTPResponse& response) {
  try {
    return VeskJSON::decoder().decode<Result>(platform::string(response.body));
  } catch (...) {
    return std::nullopt;
  }
}

// The request written and posted; nothing when it could not be written or
// the pipeline threw, in which case nothing more was sent.
std::optional<platform::HTTPResponse> post(const ControlPlaneClient& client, std::string_view path,
                                           const CrossDeviceApproveRequest& request, const std::string& bearer,
                                           const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  std::string body;
  try {
    body = VeskJSON::encoder().encode(request);
  } catch (...) {
    return std::nullopt;
  }
  try {
    return client.signedRequest(path, "POST", platform::bytes(body), jsonContentType, bearer, key, nonce,
                                unixSeconds);
  } catch (...) {
    return std::nullopt;
  }
}

template <class Result>
Expected<Result, CrossDeviceFailure> exchange(const ControlPlaneClient& client, std::string_view path,
                                              const CrossDeviceApproveRequest& request, const std::string& bearer,
                                              const DeviceKey& key, std::string_view nonce,
                                              std::int64_t unixSeconds) {
  const std::optional<platform::HTTPResponse> response =
      post(client, path, request, bearer, key, nonce, unixSeconds);
  if (!response) return Unexpected{CrossDeviceFailure::unreachable};
  if (!succeeded(*response)) return Unexpected{classifyCrossDeviceFailure(response->statusCode, response->body)};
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
  platform::HTTPResponse response;
  try {
    response = client.signedRequest("/v1/me/cross-device/start", "POST", std::nullopt, jsonContentType, bearer, key,
                                    nonce, unixSeconds);
  } catch (...) {
    if (NoNetwork::isOffline(std::current_exception())) return Unexpected{CrossDeviceInviteFailure::offline};
    return Unexpected{CrossDeviceInviteFailure::unreachable};
  }
  if (!succeeded(response)) return Unexpected{classifyCrossDeviceInviteFailure(response.statusCode)};
  std::optional<CrossDeviceInvite> invite = decoded<CrossDeviceInvite>(response);
  if (!invite) return Unexpected{CrossDeviceInviteFailure::refused};
  return std::move(*invite);
}

Expected<CrossDevicePending, CrossDeviceFailure> pendingCrossDevice(const ControlPlaneClient& client,
                                                                    const CrossDeviceApproveRequest& request,
                                                                    const std::string& bearer, const DeviceKey& key,
                                                                    std::string_view nonce,
                                                                    std::int64_t unixSeconds) {
  return exchange<CrossDevicePending>(client, "/v1/me/cross-device/pending", request, bearer, key, nonce,
                                      unixSeconds);
}

Expected<CrossDeviceApproved, CrossDeviceFailure> approveCrossDevice(const ControlPlaneClient& client,
                                                                     const CrossDeviceApproveRequest& request,
                                                                     const std::string& bearer, const DeviceKey& key,
                                                                     std::string_view nonce,
                                                                     std::int64_t unixSeconds) {
  return exchange<CrossDeviceApproved>(client, "/v1/me/cross-device/approve", request, bearer, key, nonce,
                                       unixSeconds);
}

Expected<void, CrossDeviceFailure> denyCrossDevice(const ControlPlaneClient& client,
                                                   const CrossDeviceApproveRequest& request,
                                                   const std::string& bearer, const DeviceKey& key,
                                                   std::string_view nonce, std::int64_t unixSeconds) {
  const std::optional<platform::HTTPResponse> response =
      post(client, "/v1/me/cross-device/deny", request, bearer, key, nonce, unixSeconds);
  if (!response) return Unexpected{CrossDeviceFailure::unreachable};
  if (!succeeded(*response)) return Unexpected{classifyCrossDeviceFailure(response->statusCode, response->body)};
  return {};
}

}  // namespace vesk
