#include "VeskKit/control_plane/devices/CrossDeviceApproveRequest.hpp"

namespace vesk::platform::json {

Value Coding<CrossDeviceApproveRequest>::encode(const CrossDeviceApproveRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encodeIfPresent("pairing_code", request.pairingCode);
  c.encodeIfPresent("user_code", request.userCode);
  return c.take();
}

}  // namespace vesk::platform::json
