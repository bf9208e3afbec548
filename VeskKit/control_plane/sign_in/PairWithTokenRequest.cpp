/*
 * Writes the pair-with-token body: the token and the code go in unconditionally, while an optional
 * device member without a value is dropped.
 */
#include "VeskKit/control_plane/sign_in/PairWithTokenRequest.hpp"

namespace vesk::platform::json {

Value Coding<PairWithTokenRequest>::encode(const PairWithTokenRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("verification_token", request.verificationToken);
  c.encode("pairing_code", request.pairingCode);
  c.encodeIfPresent("device_label", request.deviceLabel);
  c.encodeIfPresent("device_class", request.deviceClass);
  return c.take();
}

}  // namespace vesk::platform::json
