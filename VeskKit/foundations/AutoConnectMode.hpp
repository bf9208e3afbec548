#pragma once

// On which networks automatic connection applies. The trusted-network rules
// turn it into the VPN's connect-on-demand rules; the preferences store it
// as its raw word. Note the spelling "Wifi" in the words, unlike the
// interface word "wiFi".

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

enum class AutoConnectMode : std::uint8_t {
  untrustedWifi,  // Wi-Fi networks that are not trusted
  anyWifi,        // every Wi-Fi network; trusted names are not used
  cellular,       // cellular data only
  everyNetwork,   // every network except trusted Wi-Fi networks
};

template <>
struct EnumerationWords<AutoConnectMode> {
  static constexpr std::string_view typeName = "AutoConnectMode";
  static constexpr std::array<std::pair<AutoConnectMode, std::string_view>, 4> table = {{
      {AutoConnectMode::untrustedWifi, "untrustedWifi"},
      {AutoConnectMode::anyWifi, "anyWifi"},
      {AutoConnectMode::cellular, "cellular"},
      {AutoConnectMode::everyNetwork, "everyNetwork"},
  }};
};

// In declaration order.
inline constexpr const auto& allAutoConnectModes = enumerationCases<AutoConnectMode>;

// Exact, case-sensitive.
constexpr std::optional<AutoConnectMode> autoConnectModeFromRawValue(std::string_view word) {
  return enumerationFromWord<AutoConnectMode>(word);
}

}  // namespace vesk

namespace vesk::platform::json {

// A single string; a word that is none of the raw words is a data-corrupted
// error.
template <>
struct Coding<AutoConnectMode> : StrictWordCoding<AutoConnectMode> {};

}  // namespace vesk::platform::json
