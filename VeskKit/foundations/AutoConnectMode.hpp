#pragma once

// On which networks automatic connection applies. The trusted-network rules
// turn it into the VPN's connect-on-demand rules; the preferences store it
// as its raw word. Note the spelling "Wifi" in the words, unlike the
// interface word "wiFi".

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

enum class AutoConnectMode : std::uint8_t {
  untrustedWifi,  // Wi-Fi networks that are not trusted
  anyWifi,        // every Wi-Fi network; trusted names are not used
  cellular,       // cellular data only
  everyNetwork,   // every network except trusted Wi-Fi networks
};

// In declaration order.
inline constexpr std::array<AutoConnectMode, 4> allAutoConnectModes = {
    AutoConnectMode::untrustedWifi, AutoConnectMode::anyWifi, AutoConnectMode::cellular,
    AutoConnectMode::everyNetwork};

constexpr std::string_view rawValue(AutoConnectMode mode) {
  switch (mode) {
    case AutoConnectMode::untrustedWifi: return "untrustedWifi";
    case AutoConnectMode::anyWifi: return "anyWifi";
    case AutoConnectMode::cellular: return "cellular";
    case AutoConnectMode::everyNetwork: return "everyNetwork";
  }
  return "untrustedWifi";
}

// Exact, case-sensitive.
constexpr std::optional<AutoConnectMode> autoConnectModeFromRawValue(std::string_view word) {
  for (const AutoConnectMode mode : allAutoConnectModes) {
    if (rawValue(mode) == word) return mode;
  }
  return std::nullopt;
}

}  // namespace vesk

namespace vesk::platform::json {

// A single string; a word that is none of the raw words is a data-corrupted
// error.
template <>
struct Coding<AutoConnectMode> {
  static AutoConnectMode decode(const Decoder& d);
  static Value encode(AutoConnectMode mode, const Encoder& e);
};

}  // namespace vesk::platform::json
