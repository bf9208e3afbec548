#pragma once

// The body of the rename call: the device's new label, sent as given (no
// trimming, no length check).
//
// JSON form: "label", always written. Written only.

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct DeviceLabelRequest {
  std::string label;

  friend bool operator==(const DeviceLabelRequest&, const DeviceLabelRequest&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<DeviceLabelRequest> {
  static Value encode(const DeviceLabelRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
