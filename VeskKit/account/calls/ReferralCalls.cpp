#include "VeskKit/account/calls/ReferralCalls.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

namespace vesk {

namespace {

constexpr const ControlPlaneCall::FailureMapping<ReferralFailure>& referralFailures =
    ControlPlaneCall::signedOutOrRefused<ReferralFailure>;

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
