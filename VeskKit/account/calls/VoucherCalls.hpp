#pragma once

// The voucher call of the control-plane client.
//
// It hands the client's signed pipeline its method, path, the written body,
// the content type "application/json" and the caller's bearer token, device
// key, nonce and signing time unchanged; every failure is a result, and it
// throws only what passes through (platform::passesThrough): a
// CancellationError when its task is cancelled, and programming errors. A
// body that cannot be written (a code that is not UTF-8) gives unreachable
// and nothing is sent; a failure the pipeline throws gives offline when
// NoNetwork::isOffline says so, else unreachable; 401 gives signedOut and
// any other status outside 200 to 299 invalidCode without reading the
// body; a 2xx body that does not decode gives invalidCode. A 401 is a value,
// so the authenticated wrapper never refreshes for it. It blocks on the
// network (run it through `background`), keeps no state and may run
// concurrently with any other call.

#include <cstdint>
#include <string>
#include <string_view>

#include "VeskKit/account/calls/VoucherFailure.hpp"
#include "VeskKit/account/calls/VoucherRedeemRequest.hpp"
#include "VeskKit/account/calls/VoucherRedeemResponse.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/core/Expected.hpp"

namespace vesk {

// POST "/v1/me/vouchers/redeem" with {"code": code}.
Expected<VoucherRedeemResponse, VoucherFailure> redeemVoucher(const ControlPlaneClient& client,
                                                              const VoucherRedeemRequest& request,
                                                              const std::string& bearer, const DeviceKey& key,
                                                              std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
