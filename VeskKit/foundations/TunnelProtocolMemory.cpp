/*
 * Codes the remembered protocol as a keyed object, using the same three keys in both directions.
 */
#include "VeskKit/foundations/TunnelProtocolMemory.hpp"

namespace vesk::platform::json {

TunnelProtocolMemory Coding<TunnelProtocolMemory>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  // The values fill the aggregate by position; swapping the two strings would still compile.
  return {c.decode<std::string>("protocolName"), c.decode<std::string>("networkKind"), c.decode<std::int64_t>("day")};
}

Value Coding<TunnelProtocolMemory>::encode(const TunnelProtocolMemory& memory, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("protocolName", memory.protocolName);
  c.encode("networkKind", memory.networkKind);
  c.encode("day", memory.day);
  return c.take();
}

}  // namespace vesk::platform::json
