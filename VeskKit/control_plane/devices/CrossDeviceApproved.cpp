#include "VeskKit/control_plane/devices/CrossDeviceApproved.hpp"

namespace vesk::platform::json {

CrossDeviceApproved Coding<CrossDeviceApproved>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  CrossDeviceApproved approved;
  approved.deviceID = c.decode<std::string>("device_id");
  approved.platform = c.decode<std::string>("platform");
  approved.pairedAt = c.decode<Date>("paired_at");
  return approved;
}

}  // namespace vesk::platform::json
