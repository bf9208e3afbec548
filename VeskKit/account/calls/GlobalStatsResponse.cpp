#include "VeskKit/account/calls/GlobalStatsResponse.hpp"

namespace vesk::platform::json {

GlobalStatsResponse Coding<GlobalStatsResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return GlobalStatsResponse{c.decode<std::int64_t>("edges_active")};
}

}  // namespace vesk::platform::json
