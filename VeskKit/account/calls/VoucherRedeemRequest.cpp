#include "VeskKit/account/calls/VoucherRedeemRequest.hpp"

namespace vesk::platform::json {

Value Coding<VoucherRedeemRequest>::encode(const VoucherRedeemRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("code", request.code);
  return c.take();
}

}  // namespace vesk::platform::json
