#include "VeskKit/tunnel_control/profile/TunnelPause.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace vesk {

std::string TunnelPause::remaining(Date until, Date from) {
  const double rounded = std::ceil(until.timeIntervalSince(from));
  // Compared before converting: a double beyond the 64-bit range (or NaN)
  // must never reach an integer conversion.
  std::int64_t total = 0;
  if (rounded >= 9223372036854775808.0) {
    total = std::numeric_limits<std::int64_t>::max();
  } else if (rounded >= 1) {
    total = static_cast<std::int64_t>(rounded);
  }
  const std::int64_t minutes = total % 3600 / 60;
  const std::int64_t seconds = total % 60;
  if (total < 3600) return fmt::format("{:02}:{:02}", minutes, seconds);
  return fmt::format("{}:{:02}:{:02}", total / 3600, minutes, seconds);
}

}  // namespace vesk
