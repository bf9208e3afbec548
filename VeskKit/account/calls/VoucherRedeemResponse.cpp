#include "VeskKit/account/calls/VoucherRedeemResponse.hpp"

namespace vesk::platform::json {

VoucherRedeemResponse Coding<VoucherRedeemResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  VoucherRedeemResponse response;
  response.period = c.decode<std::string>("period");
  response.expiresAt = c.decode<Date>("expires_at");
  response.bankedDays = c.decodeIfPresent<std::int64_t>("banked_days");
  return response;
}

}  // namespace vesk::platform::json
