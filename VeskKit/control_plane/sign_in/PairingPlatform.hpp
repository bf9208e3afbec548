#pragma once

// The words naming the platform of a device that pairs.

#include <string_view>

namespace vesk {

struct PairingPlatform {
  PairingPlatform() = delete;

  static constexpr std::string_view iOS = "ios";
  static constexpr std::string_view iPadOS = "ipados";
  static constexpr std::string_view macOS = "macos";

  // "ipados" for an iPad, else "ios".
  static constexpr std::string_view iOSApp(bool isPad) { return isPad ? iPadOS : iOS; }
};

}  // namespace vesk
