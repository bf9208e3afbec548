#include "VeskKit/account/calls/ReferralCalls.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

namespace vesk {

namespace {

// Any failure thrown is unreachable (offline is not told apart); a 401 is
// signedOut, any other refusal and a 2xx body that does not decode refused.
constexpr ControlPlaneCall::FailureMapping<ReferralFailure> referralFailures{
    .thrown = [](const std::exception_ptr&) { return ReferralFailure::unreachable; },
    .refused =
        [](const platform::HTTPResponse& response) {
          return response.statusCode == 401 ? ReferralFailure::signedOut : ReferralFailure::refused;
        },
    .undecodable = [](const platform::HTTPResponse&) { return ReferralFailure::refused; },
};

}  // namespace

Expected<ReferralMintResponse, ReferralFailure> mintReferral(const ControlPlaneClient& client,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds) {
  return ControlPlaneCall::read<ReferralMintResponse>(referralFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/referrals", "POST",
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<ReferralSummary, ReferralFailure> referralSummary(const ControlPlaneClient& client,
                                                           const std::string& bearer, const DeviceKey& key,
                                                           std::string_view nonce, std::int64_t unixSeconds) {
  return ControlPlaneCall::read<ReferralSummary>(referralFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/referrals/summary", "GET",
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

}  // namespace vesk
