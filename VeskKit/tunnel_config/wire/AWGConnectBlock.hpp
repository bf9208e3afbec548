#pragma once

// The AmneziaWG part of a connect answer: the node's AmneziaWG listen port
// (which the plan uses instead of the endpoint's port) and the obfuscation
// parameters, which its description and mirror never show.
//
// JSON form: "listen_port" and "params", both required; written "params"
// then "listen_port".

#include <cstdint>
#include <iosfwd>
#include <string>

#include "VeskKit/tunnel_config/wire/AWGParams.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"

namespace vesk {

struct AWGConnectBlock {
  std::int64_t listenPort;
  AWGParams params;

  AWGConnectBlock(std::int64_t listenPort, AWGParams params) : listenPort(listenPort), params(params) {}

  // "AWGConnectBlock(listenPort: 51820, params: <redacted>)".
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // "listenPort" (decimal), "params" ("<redacted>").
  platform::Mirror customMirror() const;

  friend bool operator==(const AWGConnectBlock&, const AWGConnectBlock&) = default;
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const AWGConnectBlock& block);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<AWGConnectBlock> {
  static AWGConnectBlock decode(const Decoder& d);
  static Value encode(const AWGConnectBlock& block, const Encoder& e);
};

}  // namespace vesk::platform::json
