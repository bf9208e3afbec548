#include "VeskKit/account/calls/VoucherCalls.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

namespace vesk {

Expected<VoucherRedeemResponse, VoucherFailure> redeemVoucher(const ControlPlaneClient& client,
                                                              const VoucherRedeemRequest& request,
                                                              const std::string& bearer, const DeviceKey& key,
                                                              std::string_view nonce, std::int64_t unixSeconds) {
  Expected<platform::HTTPResponse, std::exception_ptr> response = ControlPlaneCall::attempt([&] {
    return ControlPlaneCall::signedSend(client, "/v1/me/vouchers/redeem", "POST", request,
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
  if (!response) {
    return Unexpected{NoNetwork::isOffline(response.error()) ? VoucherFailure::offline : VoucherFailure::unreachable};
  }
  if (!ControlPlaneCall::isSuccess(*response)) {
    return Unexpected{response->statusCode == 401 ? VoucherFailure::signedOut : VoucherFailure::invalidCode};
  }
  Expected<VoucherRedeemResponse, std::exception_ptr> answer =
      ControlPlaneCall::attempt([&] { return ControlPlaneCall::decode<VoucherRedeemResponse>(*response); });
  if (!answer) return Unexpected{VoucherFailure::invalidCode};
  return std::move(*answer);
}

}  // namespace vesk
