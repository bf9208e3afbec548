// The "Date" header of every control-plane answer reaches the server clock:
// no header may crash the parse or the clock, and every date that parses
// must name a whole second that reads back the same from its fixed form.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <date/date.h>

#include "VeskKit/control_plane/pipeline/ServerClock.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = vesk::ServerClock::parseHTTPDate(text);
  if (parsed) {
    const double unix = parsed->timeIntervalSince1970();
    if (!std::isfinite(unix) || unix != std::floor(unix)) std::abort();
    const date::sys_seconds instant{std::chrono::seconds(static_cast<std::int64_t>(unix))};
    const std::string fixed = date::format("%a, %d %b %Y %H:%M:%S GMT", instant);
    const auto again = vesk::ServerClock::parseHTTPDate(fixed);
    if (!again || again->timeIntervalSince1970() != unix) std::abort();
  }

  static vesk::ServerClock clock([] { return vesk::Date::fromUnixSeconds(1798761600); },
                                 vesk::ServerClock::resolvedBuildDate());
  vesk::platform::HTTPResponse response;
  response.headers.set("Date", std::string(text));
  const bool changed = clock.observe(response);
  if (changed && !(parsed && clock.isPlausible(*parsed))) std::abort();
  return 0;
}
