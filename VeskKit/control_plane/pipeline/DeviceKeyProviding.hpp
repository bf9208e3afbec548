#pragma once

// Where the sign-in coordinator and the session refresher get the device
// key from.

#include <memory>
#include <string_view>

#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"

namespace vesk {

class DeviceKeyProviding {
 public:
  DeviceKeyProviding() = default;
  DeviceKeyProviding(const DeviceKeyProviding&) = delete;
  DeviceKeyProviding& operator=(const DeviceKeyProviding&) = delete;
  virtual ~DeviceKeyProviding() = default;

  // The device key, made first when there is none; throws the key's own
  // error when it can be neither found nor made.
  virtual std::shared_ptr<DeviceKey> deviceKey() const = 0;

  // Where the key is kept, as the control plane is told at pairing: one of
  // the DeviceStorageTier words.
  virtual std::string_view storageTier() const = 0;
};

}  // namespace vesk
