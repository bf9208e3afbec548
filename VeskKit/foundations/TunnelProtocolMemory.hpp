#pragma once

// A tunnel protocol the app remembered for a kind of network on a day. The
// kit stores and returns it unchanged; its members mean something only to
// the app.

#include <cstdint>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct TunnelProtocolMemory {
  std::string protocolName;
  std::string networkKind;
  std::int64_t day = 0;

  friend bool operator==(const TunnelProtocolMemory&, const TunnelProtocolMemory&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

// {"protocolName": string, "networkKind": string, "day": integer}, all three
// required.
template <>
struct Coding<TunnelProtocolMemory> {
  static TunnelProtocolMemory decode(const Decoder& d);
  static Value encode(const TunnelProtocolMemory& memory, const Encoder& e);
};

}  // namespace vesk::platform::json
