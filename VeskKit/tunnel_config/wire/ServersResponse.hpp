#pragma once

// The body of a successful server-list answer: {"servers": [node, ...]}, in
// the control plane's order (nothing sorts, filters or removes duplicates).
// One node that cannot be read fails the whole list. Read with the kit's
// decoder (VeskJSON::decoder()), whose date rule the proxies' expiry needs.

#include <utility>
#include <vector>

#include "VeskKit/tunnel_config/wire/ServerNode.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct ServersResponse {
  std::vector<ServerNode> servers;

  explicit ServersResponse(std::vector<ServerNode> servers) : servers(std::move(servers)) {}

  friend bool operator==(const ServersResponse&, const ServersResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<ServersResponse> {
  static ServersResponse decode(const Decoder& d) {
    return ServersResponse(d.keyed().decode<std::vector<ServerNode>>("servers"));
  }
  static Value encode(const ServersResponse& response, const Encoder& e) {
    KeyedEncoder k(e);
    k.encode("servers", response.servers);
    return k.take();
  }
};

}  // namespace vesk::platform::json
