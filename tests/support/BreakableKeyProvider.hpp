#pragma once

// A device-key provider over one in-memory key, which can be made to fail as
// a missing or unusable device key does.

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "VeskKit/control_plane/pipeline/DeviceKeyProviding.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"

namespace vesk::testing {

class BreakableKeyProvider final : public DeviceKeyProviding {
 public:
  std::shared_ptr<DeviceKey> deviceKey() const override {
    if (broken) throw std::runtime_error("key unreadable");
    return key;
  }
  std::string_view storageTier() const override { return "unknown"; }

  std::shared_ptr<SoftwareDeviceKey> key = std::make_shared<SoftwareDeviceKey>();
  std::atomic<bool> broken = false;
};

}  // namespace vesk::testing
