#pragma once

// The pause constants: the standard length and the text of the time left.

#include <string>

#include "platform/core/Date.hpp"

namespace vesk {

struct TunnelPause {
  TunnelPause() = delete;

  // The standard pause, in seconds: one hour.
  static constexpr double duration = 3600;

  // The time from `from` to `until`, rounded up to the whole second, as
  // "mm:ss" below an hour and "h:mm:ss" from an hour on, in ASCII digits
  // whatever the user's locale. Less than a second left (a past date, -inf
  // and NaN included) is "00:00"; an interval of 2^63 s or more (+inf
  // included) shows as 2^63 - 1 s.
  static std::string remaining(Date until, Date from);
};

}  // namespace vesk
