#include "VeskKit/control_plane/pipeline/ServerClock.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include <date/date.h>

#include "platform/core/HTTPDate.hpp"

namespace vesk {

namespace {

// The same calendar day and time `years` later in the Gregorian calendar; a
// day the later month lacks (29 February) becomes its last day.
Date addingYears(Date date, int years) {
  const double unix = date.timeIntervalSince1970();
  const double dayNumber = std::floor(unix / 86400.0);
  const double timeOfDay = unix - dayNumber * 86400.0;
  const date::sys_days day{date::days{static_cast<long>(dayNumber)}};
  date::year_month_day ymd{day};
  ymd += date::years{years};
  if (!ymd.ok()) ymd = ymd.year() / ymd.month() / date::last;
  const double laterDay = static_cast<double>(date::sys_days(ymd).time_since_epoch().count());
  return Date::fromUnixSeconds(laterDay * 86400.0 + timeOfDay);
}

}  // namespace

Date ServerClock::resolvedBuildDate() { return Date::fromUnixSeconds(static_cast<double>(fallbackBuildDateUnix)); }

ServerClock::ServerClock(LocalClock local, Date buildDate)
    : local_(std::move(local)), notBefore_(buildDate), notAfter_(addingYears(buildDate, maxServerTimeAheadYears)) {}

ServerClock& ServerClock::shared() {
  static ServerClock clock([] { return Date::now(); }, resolvedBuildDate());
  return clock;
}

bool ServerClock::observe(const platform::HTTPResponse& response) {
  const auto header = response.headers.value("Date");
  if (!header) return false;
  const auto serverTime = parseHTTPDate(*header);
  if (!serverTime) return false;
  return learn(*serverTime);
}

bool ServerClock::learn(Date serverTime) {
  if (!isPlausible(serverTime)) return false;
  std::lock_guard lock(mutex_);
  const double candidate = serverTime.timeIntervalSince(local_());
  if (learned_ && std::abs(candidate - offsetSeconds_) < 1.0) return false;
  offsetSeconds_ = candidate;
  learned_ = true;
  return true;
}

std::optional<Date> ServerClock::parseHTTPDate(std::string_view text) { return platform::parseHTTPDate(text); }

Date ServerClock::now() const {
  std::lock_guard lock(mutex_);
  return local_().addingTimeInterval(offsetSeconds_);
}

std::int64_t ServerClock::unixSeconds() const {
  return static_cast<std::int64_t>(std::trunc(now().timeIntervalSince1970()));
}

std::optional<double> ServerClock::offset() const {
  std::lock_guard lock(mutex_);
  if (!learned_) return std::nullopt;
  return offsetSeconds_;
}

std::optional<int> ServerClock::offsetMinutes() const { return offsetMinutes(offset()); }

std::optional<int> ServerClock::offsetMinutes(std::optional<double> offsetSeconds) {
  if (!offsetSeconds) return std::nullopt;
  const double minutes = std::floor((std::abs(*offsetSeconds) + 30.0) / 60.0);
  if (!(minutes >= 1)) return std::nullopt;
  if (minutes >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(minutes);
}

}  // namespace vesk
