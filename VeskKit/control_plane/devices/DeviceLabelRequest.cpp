#include "VeskKit/control_plane/devices/DeviceLabelRequest.hpp"

namespace vesk::platform::json {

Value Coding<DeviceLabelRequest>::encode(const DeviceLabelRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("label", request.label);
  return c.take();
}

}  // namespace vesk::platform::json
