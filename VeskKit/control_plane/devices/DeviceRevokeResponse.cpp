#include "VeskKit/control_plane/devices/DeviceRevokeResponse.hpp"

namespace vesk::platform::json {

DeviceRevokeResponse Coding<DeviceRevokeResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  DeviceRevokeResponse response;
  response.status = c.decode<std::string>("status");
  response.count = c.decode<std::int64_t>("count");
  return response;
}

}  // namespace vesk::platform::json
