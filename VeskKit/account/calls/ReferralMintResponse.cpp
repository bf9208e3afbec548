#include "VeskKit/account/calls/ReferralMintResponse.hpp"

namespace vesk::platform::json {

ReferralMintResponse Coding<ReferralMintResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  ReferralMintResponse response;
  response.id = c.decode<std::string>("id");
  response.code = c.decode<std::string>("code");
  response.expiresAt = c.decode<Date>("expires_at");
  return response;
}

}  // namespace vesk::platform::json
