#pragma once

#include <compare>
#include <string>

namespace vesk {

// A point in time: seconds since 2001-01-01T00:00:00Z, as a double. A type of
// its own, so JSON coding can tell a date from a number.
class Date {
 public:
  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double unixEpochOffset = 978307200.0;

  constexpr Date() = default;
  constexpr explicit Date(double secondsSinceReferenceDate)
      : seconds_(secondsSinceReferenceDate) {}

  static Date now();
  static constexpr Date fromUnixSeconds(double unixSeconds) {
    return Date(unixSeconds - unixEpochOffset);
  }

  constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
  constexpr double timeIntervalSince1970() const { return seconds_ + unixEpochOffset; }
  constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
  constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

  // As the platform describes a date: "2030-03-17 17:46:40 +0000", in UTC,
  // to the second (a fraction is dropped). A date outside the years 1 to 9999
  // shows its seconds since 2001 instead: "Date(1e+20)".
  std::string description() const;

  friend constexpr auto operator<=>(Date, Date) = default;

 private:
  double seconds_ = 0;
};

}  // namespace vesk
