#pragma once

// The public service statistics: how many edge servers are serving.
//
// JSON form: "edges_active" (a 64-bit signed integer), required. Read only.

#include <cstdint>

#include "platform/core/JSON.hpp"

namespace vesk {

struct GlobalStatsResponse {
  std::int64_t edgesActive = 0;

  friend bool operator==(const GlobalStatsResponse&, const GlobalStatsResponse&) = default;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<GlobalStatsResponse> {
  static GlobalStatsResponse decode(const Decoder& d);
};

}  // namespace vesk::platform::json
