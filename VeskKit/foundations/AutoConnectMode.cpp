#include "VeskKit/foundations/AutoConnectMode.hpp"

#include <string>

namespace vesk::platform::json {

AutoConnectMode Coding<AutoConnectMode>::decode(const Decoder& d) {
  return decodeRawEnum<AutoConnectMode>(d, "AutoConnectMode", autoConnectModeFromRawValue);
}

Value Coding<AutoConnectMode>::encode(AutoConnectMode mode, const Encoder&) { return std::string(rawValue(mode)); }

}  // namespace vesk::platform::json
