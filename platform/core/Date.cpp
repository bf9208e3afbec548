#include "platform/core/Date.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>

#include <date/date.h>
#include <fmt/format.h>

namespace vesk {

Date Date::now() {
  using namespace std::chrono;
  const auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
  return fromUnixSeconds(since1970);
}

std::string Date::description() const {
  const double unixSeconds = timeIntervalSince1970();
  constexpr double first = -62135596800.0;  // 0001-01-01T00:00:00Z
  constexpr double end = 253402300800.0;    // 10000-01-01T00:00:00Z
  if (!(unixSeconds >= first && unixSeconds < end)) return fmt::format("Date({})", seconds_);
  const date::sys_seconds tp{std::chrono::seconds(static_cast<std::int64_t>(std::floor(unixSeconds)))};
  const auto day = date::floor<date::days>(tp);
  const date::year_month_day ymd(day);
  const date::hh_mm_ss<std::chrono::seconds> time(tp - day);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

}  // namespace vesk
