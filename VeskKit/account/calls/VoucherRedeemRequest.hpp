#pragma once

// The body of a voucher redemption: the code exactly as the user typed it
// (no trimming, no case change, no checks here; the control plane judges).
//
// JSON form: "code", always written. Written only.

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct VoucherRedeemRequest {
  std::string code;

  friend bool operator==(const VoucherRedeemRequest&, const VoucherRedeemRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VoucherRedeemRequest> {
  static Value encode(const VoucherRedeemRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
