// Reads arbitrary bytes as the control plane's server list. A decoding error
// is the only refusal; a list must read back the same after it is written,
// and every node must answer for its city name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/tunnel_config/wire/ServersResponse.hpp"
#include "fuzz/WireRoundTrip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vesk::ServersResponse;
  const auto list = vesk::fuzzing::readWire<ServersResponse>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!list) return 0;
  bool datesWritable = true;
  for (const vesk::ServerNode& node : list->servers) {
    if (node.cityName("en") != node.displayName) std::abort();
    (void)node.cityName("ru");
    if (node.proxy) datesWritable = datesWritable && vesk::fuzzing::dateIsWritable(node.proxy->certExpiresAt);
  }
  const auto again = vesk::fuzzing::writtenAndReadBack(*list, datesWritable);
  if (!again) return 0;
  if (again->servers.size() != list->servers.size()) std::abort();
  ServersResponse expected = *list;
  for (std::size_t i = 0; i < expected.servers.size(); ++i) {
    auto& proxy = expected.servers[i].proxy;
    const auto& stored = again->servers[i].proxy;
    if (proxy.has_value() != stored.has_value()) std::abort();
    if (!proxy) continue;
    vesk::fuzzing::expectSameToTheMillisecond(stored->certExpiresAt, proxy->certExpiresAt);
    proxy->certExpiresAt = stored->certExpiresAt;
  }
  if (!(*again == expected)) std::abort();
  return 0;
}
