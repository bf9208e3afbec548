#include "VeskKit/control_plane/sign_in/DeviceGrantSchedule.hpp"

#include <algorithm>
#include <cmath>

#include "VeskKit/control_plane/sign_in/DeviceGrantDefaults.hpp"

namespace vesk {

namespace {

template <class Timings>
bool acceptable(const Timings& t) {
  return t.expiresIn >= 60 && t.expiresIn <= 3600 && t.rotateIn >= 30 && t.rotateIn <= 3600 && t.interval >= 1 &&
         t.interval <= 300 && t.rotateIn >= t.interval && t.expiresIn >= t.rotateIn;
}

std::int64_t wholeSeconds(double seconds) {
  if (!std::isfinite(seconds)) return -1;
  // Clamped before the conversion, so no value is out of the integer's range.
  return static_cast<std::int64_t>(std::clamp(std::round(seconds), -1.0, 86400.0));
}

}  // namespace

DeviceGrantSchedule::DeviceGrantSchedule(Date issuedAt, Timings t) : issuedAt_(issuedAt) {
  if (!acceptable(t)) {
    t = {DeviceGrantDefaults::expiresInSeconds, DeviceGrantDefaults::rotateInSeconds,
         DeviceGrantDefaults::intervalSeconds};
  }
  expiresIn_ = static_cast<double>(t.expiresIn);
  rotateIn_ = static_cast<double>(t.rotateIn);
  interval_ = static_cast<double>(t.interval);
}

DeviceGrantSchedule::DeviceGrantSchedule(const DeviceStartResponse& response, Date issuedAt)
    : DeviceGrantSchedule(issuedAt, Timings{response.expiresIn, response.rotateIn, response.interval}) {}

DeviceGrantSchedule::DeviceGrantSchedule(Date issuedAt, double expiresIn, double rotateIn, double interval)
    : DeviceGrantSchedule(issuedAt, Timings{wholeSeconds(expiresIn), wholeSeconds(rotateIn), wholeSeconds(interval)}) {}

double DeviceGrantSchedule::secondsRemaining(Date now) const {
  return std::max(0.0, expiresAt().timeIntervalSince(now));
}

double DeviceGrantSchedule::delayBeforeNextPoll(Date now) const {
  return std::min(secondsRemaining(now), interval_);
}

DeviceGrantAction DeviceGrantSchedule::nextAction(Date now) const {
  if (isExpired(now)) return DeviceGrantAction::restart();
  if (shouldRotate(now)) return DeviceGrantAction::rotate();
  return DeviceGrantAction::poll(interval_);
}

}  // namespace vesk
