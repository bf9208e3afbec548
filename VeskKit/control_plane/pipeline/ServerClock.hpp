#pragma once

// The control plane's clock as the device sees it: the device clock plus an
// offset learned from the "Date" header of the control plane's answers.
// Signers sign its time, so a device whose clock is off still signs a
// timestamp the control plane accepts. A server date is believed only inside
// a plausibility window from the kit's build date to five years later.
//
// Every member may be called from any thread; the offset is read and written
// under one lock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/Date.hpp"
#include "platform/net/HTTPResponse.hpp"

namespace vesk {

class ServerClock {
 public:
  // The uncorrected device clock; callable from any thread.
  using LocalClock = std::function<Date()>;

  // 2026-09-01T00:00:00Z, the build date the kit uses.
  static constexpr std::int64_t fallbackBuildDateUnix = 1788220800;
  static constexpr int maxServerTimeAheadYears = 5;

  // The build date: fallbackBuildDateUnix seconds after 1970.
  static Date resolvedBuildDate();

  // The window runs from `buildDate` to the same calendar day and time five
  // years later (28 February for a 29 February).
  ServerClock(LocalClock local, Date buildDate);
  ServerClock(const ServerClock&) = delete;
  ServerClock& operator=(const ServerClock&) = delete;

  // The process's clock, made on first use with the platform's current time
  // and resolvedBuildDate(); it lives as long as the process.
  static ServerClock& shared();

  // Learns from the answer's "Date" header (matched in any letter case).
  // True only when that changed the offset; a missing, unparsable or
  // implausible date changes nothing.
  bool observe(const platform::HTTPResponse& response);

  // Learns the offset `serverTime` - device time. True only when it changed:
  // the first plausible time always does (even at offset 0); later ones only
  // when they move the offset by 1 second or more. An implausible time
  // changes nothing.
  bool learn(Date serverTime);

  // The instant an HTTP date header names (the three forms of HTTP/1.1), or
  // nothing.
  static std::optional<Date> parseHTTPDate(std::string_view text);

  // True inside [notBefore, notAfter], both ends included.
  bool isPlausible(Date date) const { return date >= notBefore_ && date <= notAfter_; }

  Date notBefore() const { return notBefore_; }
  Date notAfter() const { return notAfter_; }

  // The corrected current time.
  Date now() const;
  // now() as whole seconds since 1970-01-01T00:00:00Z, the fraction dropped:
  // the timestamp every signer signs.
  std::int64_t unixSeconds() const;
  // The learned offset in seconds (server minus device); nothing until a
  // server date has been learned.
  std::optional<double> offset() const;
  // offsetMinutes(offset()).
  std::optional<int> offsetMinutes() const;
  // The absolute offset in whole minutes rounded half up, sign dropped;
  // nothing for an absent offset or one under 30 seconds.
  static std::optional<int> offsetMinutes(std::optional<double> offsetSeconds);

 private:
  const LocalClock local_;
  const Date notBefore_;
  const Date notAfter_;
  mutable std::mutex mutex_;
  double offsetSeconds_ = 0;
  bool learned_ = false;
};

}  // namespace vesk
