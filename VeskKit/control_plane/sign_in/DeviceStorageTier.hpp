#pragma once

// The words for where the device key is kept, sent at pairing.

#include <string_view>

namespace vesk {

struct DeviceStorageTier {
  DeviceStorageTier() = delete;

  static constexpr std::string_view secureEnclave = "strongbox";
  static constexpr std::string_view unknown = "unknown";
};

}  // namespace vesk
