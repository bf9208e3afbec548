#include "VeskKit/account/calls/ReferralCalls.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

namespace vesk {

namespace {

template <class Result>
Expected<Result, ReferralFailure> referralCall(const ControlPlaneClient& client, std::string_view path,
                                               std::string_view method, const std::string& bearer,
                                               const DeviceKey& key, std::string_view nonce,
                                               std::int64_t unixSeconds) {
  Expected<platform::HTTPResponse, std::exception_ptr> response = ControlPlaneCall::attempt([&] {
    return ControlPlaneCall::signedSend(client, path, method, {bearer, key, std::string(nonce), unixSeconds});
  });
  if (!response) return Unexpected{ReferralFailure::unreachable};
  if (!ControlPlaneCall::isSuccess(*response)) {
    return Unexpected{response->statusCode == 401 ? ReferralFailure::signedOut : ReferralFailure::refused};
  }
  Expected<Result, std::exception_ptr> answer =
      ControlPlaneCall::attempt([&] { return ControlPlaneCall::decode<Result>(*response); });
  if (!answer) return Unexpected{ReferralFailure::refused};
  return std::move(*answer);
}

}  // namespace

Expected<ReferralMintResponse, ReferralFailure> mintReferral(const ControlPlaneClient& client,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds) {
  return referralCall<ReferralMintResponse>(client, "/v1/me/referrals", "POST", bearer, key, nonce, unixSeconds);
}

Expected<ReferralSummary, ReferralFailure> referralSummary(const ControlPlaneClient& client,
                                                           const std::string& bearer, const DeviceKey& key,
                                                           std::string_view nonce, std::int64_t unixSeconds) {
  return referralCall<ReferralSummary>(client, "/v1/me/referrals/summary", "GET", bearer, key, nonce,
                                       unixSeconds);
}

}  // namespace vesk
