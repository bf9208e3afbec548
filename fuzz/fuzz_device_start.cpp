// Reads arbitrary bytes as the control plane's device-start answer. A
// decoding error is the only refusal allowed; an answer that reads must
// write and read back equal, and the schedule made from it must hold either
// its timings in range or the defaults, and answer every query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/sign_in/DeviceGrantSchedule.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStartResponse.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace {

bool inRange(const vesk::DeviceGrantSchedule& s) {
  const bool defaults = s.expiresIn() == 600 && s.rotateIn() == 120 && s.interval() == 5;
  const bool taken = s.expiresIn() >= 60 && s.expiresIn() <= 3600 && s.rotateIn() >= 30 && s.rotateIn() <= 3600 &&
                     s.interval() >= 1 && s.interval() <= 300 && s.interval() <= s.rotateIn() &&
                     s.rotateIn() <= s.expiresIn();
  return defaults || taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  vesk::DeviceStartResponse response;
  try {
    response = vesk::VeskJSON::decoder().decode<vesk::DeviceStartResponse>(body);
  } catch (const vesk::platform::json::DecodingError&) {
    return 0;
  }
  std::string written;
  try {
    written = vesk::VeskJSON::encoder().encode(response);
  } catch (const vesk::platform::json::EncodingError&) {
    return 0;  // texts that are not UTF-8 cannot be written
  }
  if (!(vesk::VeskJSON::decoder().decode<vesk::DeviceStartResponse>(written) == response)) std::abort();

  const vesk::Date issued = vesk::Date::fromUnixSeconds(1'900'000'000);
  const vesk::DeviceGrantSchedule schedule(response, issued);
  if (!inRange(schedule)) std::abort();
  for (const double after : {0.0, schedule.rotateIn(), schedule.expiresIn()}) {
    const vesk::Date now = issued.addingTimeInterval(after);
    if (schedule.delayBeforeNextPoll(now) < 0 || schedule.delayBeforeNextPoll(now) > schedule.interval()) std::abort();
    if ((schedule.nextAction(now).kind() == vesk::DeviceGrantAction::Kind::restart) != schedule.isExpired(now)) {
      std::abort();
    }
  }
  return 0;
}
