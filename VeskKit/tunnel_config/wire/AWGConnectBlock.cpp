#include "VeskKit/tunnel_config/wire/AWGConnectBlock.hpp"

#include <ostream>

namespace vesk {

std::string AWGConnectBlock::description() const {
  return "AWGConnectBlock(listenPort: " + std::to_string(listenPort) + ", params: <redacted>)";
}

platform::Mirror AWGConnectBlock::customMirror() const {
  return {platform::Mirror::DisplayStyle::structure,
          {{"listenPort", std::to_string(listenPort)}, {"params", std::string(platform::redacted)}}};
}

std::ostream& operator<<(std::ostream& os, const AWGConnectBlock& block) {
  return os << block.description();
}

}  // namespace vesk

namespace vesk::platform::json {

AWGConnectBlock Coding<AWGConnectBlock>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return AWGConnectBlock{k.decode<std::int64_t>("listen_port"), k.decode<AWGParams>("params")};
}

Value Coding<AWGConnectBlock>::encode(const AWGConnectBlock& block, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("params", block.params);
  k.encode("listen_port", block.listenPort);
  return k.take();
}

}  // namespace vesk::platform::json
