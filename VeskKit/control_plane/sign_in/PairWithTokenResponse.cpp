/*
 * Reads the pair-with-token answer member by member; the first one that fails to decode throws, so
 * no partly filled response is returned.
 */
#include "VeskKit/control_plane/sign_in/PairWithTokenResponse.hpp"

namespace vesk::platform::json {

PairWithTokenResponse Coding<PairWithTokenResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  PairWithTokenResponse response;
  response.userID = c.decode<std::string>("user_id");
  response.deviceID = c.decode<std::string>("device_id");
  response.nonce = c.decode<std::string>("nonce");
  response.pairedAt = c.decode<Date>("paired_at");
  return response;
}

}  // namespace vesk::platform::json
