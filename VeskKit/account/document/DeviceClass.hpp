#pragma once

// The device-class words of the account's device rows. A device row keeps its
// word as text, so a class the kit does not know yet still reads.

#include <string_view>

namespace vesk {

struct DeviceClass {
  DeviceClass() = delete;

  static constexpr std::string_view phone = "phone";
  static constexpr std::string_view tv = "tv";
  static constexpr std::string_view desktop = "desktop";
  static constexpr std::string_view extensionClass = "extension";
  // The class a device is taken to be when nothing says otherwise.
  static constexpr std::string_view defaultClass = "phone";
};

}  // namespace vesk
