#pragma once

// When a device-grant code expires, when it should be replaced and how often
// to poll, counted from the moment the device-start answer arrived.
//
// Either the three durations are whole seconds with 60 <= expiresIn <= 3600,
// 30 <= rotateIn <= 3600, 1 <= interval <= 300 and interval <= rotateIn <=
// expiresIn, or they are the defaults 600, 120 and 5 all together: one bad
// timing never mixes the answer's values with defaults. Every query takes
// the current time as an argument.

#include <cstdint>

#include "VeskKit/control_plane/sign_in/DeviceGrantAction.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStartResponse.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

class DeviceGrantSchedule {
 public:
  // The answer's timings when all of them are acceptable, else the defaults.
  DeviceGrantSchedule(const DeviceStartResponse& response, Date issuedAt);

  // Each duration rounded to whole seconds (halves away from zero) and
  // clamped to -1...86400, a non-finite one taken as -1; then accepted or
  // replaced by the defaults as above.
  DeviceGrantSchedule(Date issuedAt, double expiresIn, double rotateIn, double interval);

  Date issuedAt() const { return issuedAt_; }
  double expiresIn() const { return expiresIn_; }
  double rotateIn() const { return rotateIn_; }
  double interval() const { return interval_; }

  Date expiresAt() const { return issuedAt_.addingTimeInterval(expiresIn_); }
  Date rotateAt() const { return issuedAt_.addingTimeInterval(rotateIn_); }

  // True from expiresAt on.
  bool isExpired(Date now) const { return now >= expiresAt(); }
  // True from rotateAt on.
  bool shouldRotate(Date now) const { return now >= rotateAt(); }
  // Seconds until expiresAt, never below 0.
  double secondsRemaining(Date now) const;
  // The interval, shortened to what remains of the code's life.
  double delayBeforeNextPoll(Date now) const;
  // restart once expired; else rotate once due; else poll after the full
  // interval (not shortened near expiry).
  DeviceGrantAction nextAction(Date now) const;

  friend bool operator==(const DeviceGrantSchedule&, const DeviceGrantSchedule&) = default;

 private:
  struct Timings {
    std::int64_t expiresIn;
    std::int64_t rotateIn;
    std::int64_t interval;
  };
  DeviceGrantSchedule(Date issuedAt, Timings timings);

  Date issuedAt_;
  double expiresIn_;
  double rotateIn_;
  double interval_;
};

}  // namespace vesk
