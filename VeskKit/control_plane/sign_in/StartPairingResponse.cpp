#include "VeskKit/control_plane/sign_in/StartPairingResponse.hpp"

namespace vesk::platform::json {

StartPairingResponse Coding<StartPairingResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  StartPairingResponse response;
  response.nonce = c.decode<std::string>("nonce");
  response.pairingCode = c.decode<std::string>("pairing_code");
  response.expiresAt = c.decode<Date>("expires_at");
  return response;
}

}  // namespace vesk::platform::json
