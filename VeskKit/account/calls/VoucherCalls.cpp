#include "VeskKit/account/calls/VoucherCalls.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

namespace vesk {

namespace {

// A failure thrown is offline when NoNetwork says so, else unreachable; a
// 401 is signedOut, any other refusal and a 2xx body that does not decode
// invalidCode.
constexpr ControlPlaneCall::FailureMapping<VoucherFailure> voucherFailures{
    .thrown =
        [](const std::exception_ptr& error) {
          return NoNetwork::isOffline(error) ? VoucherFailure::offline : VoucherFailure::unreachable;
        },
    .refused =
        [](const platform::HTTPResponse& response) {
          return response.statusCode == 401 ? VoucherFailure::signedOut : VoucherFailure::invalidCode;
        },
    .undecodable = [](const platform::HTTPResponse&) { return VoucherFailure::invalidCode; },
};

}  // namespace

Expected<VoucherRedeemResponse, VoucherFailure> redeemVoucher(const ControlPlaneClient& client,
                                                              const VoucherRedeemRequest& request,
                                                              const std::string& bearer, const DeviceKey& key,
                                                              std::string_view nonce, std::int64_t unixSeconds) {
  return ControlPlaneCall::read<VoucherRedeemResponse>(voucherFailures, [&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/vouchers/redeem", "POST", request,
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

}  // namespace vesk
