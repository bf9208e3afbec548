#pragma once

// What a redeemed voucher gave: the period word, the new end of the paid
// time, and the days banked for later when the control plane says so.
//
// JSON form: "period" (text) and "expires_at" (a date by the decoder's rule)
// required; "banked_days" (64-bit integer) may be missing or null. Read
// only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct VoucherRedeemResponse {
  std::string period;
  Date expiresAt;
  std::optional<std::int64_t> bankedDays;

  friend bool operator==(const VoucherRedeemResponse&, const VoucherRedeemResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VoucherRedeemResponse> {
  static VoucherRedeemResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
