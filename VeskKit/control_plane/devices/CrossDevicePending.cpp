#include "VeskKit/control_plane/devices/CrossDevicePending.hpp"

namespace vesk::platform::json {

CrossDevicePending Coding<CrossDevicePending>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  CrossDevicePending pending;
  pending.platform = c.decode<std::string>("platform");
  pending.deviceLabel = c.decode<std::string>("device_label");
  pending.deviceClass = c.decode<std::string>("device_class");
  pending.userCode = c.decodeIfPresent<std::string>("user_code");
  pending.requestedAt = c.decode<Date>("requested_at");
  return pending;
}

}  // namespace vesk::platform::json
