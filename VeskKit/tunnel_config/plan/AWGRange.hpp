#pragma once

// The inclusive bounds of the AmneziaWG obfuscation parameters that
// AWGParams::validate() enforces.

#include <cstdint>

namespace vesk::AWGRange {

inline constexpr std::int64_t jcMin = 1;
inline constexpr std::int64_t jcMax = 128;
inline constexpr std::int64_t jminMin = 0;
inline constexpr std::int64_t jminMax = 1280;
inline constexpr std::int64_t jmaxMin = 0;
inline constexpr std::int64_t jmaxMax = 1280;
inline constexpr std::int64_t s1Min = 0;
inline constexpr std::int64_t s1Max = 150;
inline constexpr std::int64_t s2Min = 0;
inline constexpr std::int64_t s2Max = 150;
// The magic headers travel as 64-bit values but must fit a signed 32-bit one.
inline constexpr std::int64_t hMin = 1;
inline constexpr std::int64_t hMax = 2147483647;

}  // namespace vesk::AWGRange
