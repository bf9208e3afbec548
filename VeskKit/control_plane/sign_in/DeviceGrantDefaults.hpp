#pragma once

// The device grant's timings, in seconds, used whenever the device-start
// answer's own timings are not all acceptable.

#include <cstdint>

namespace vesk::DeviceGrantDefaults {

inline constexpr std::int64_t expiresInSeconds = 600;
inline constexpr std::int64_t rotateInSeconds = 120;
inline constexpr std::int64_t intervalSeconds = 5;

}  // namespace vesk::DeviceGrantDefaults
