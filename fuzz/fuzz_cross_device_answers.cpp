// Reads arbitrary bytes as every answer of the cross-device and device
// management calls, and as the body of a refused cross-device call. The
// decoder's error is the only refusal of an answer; the refusal's word
// matters for 409 alone, and there only the two known words, compared
// exactly, change the case.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/devices/CrossDeviceApproved.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceFailure.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceInvite.hpp"
#include "VeskKit/control_plane/devices/CrossDeviceInviteFailure.hpp"
#include "VeskKit/control_plane/devices/CrossDevicePending.hpp"
#include "VeskKit/control_plane/devices/DeviceRevokeResponse.hpp"
#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "platform/net/Bytes.hpp"

namespace {

using vesk::CrossDeviceFailure;
using vesk::fuzzing::readWire;

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vesk::platform::ByteView body(data, size);

  if (const auto invite = readWire<vesk::CrossDeviceInvite>(text)) {
    check(*invite == *invite);
    const std::string description = invite->description();
    check(description.find("inviteToken: <redacted>") != std::string::npos);
    check(description.find("qrPayload: <redacted>)") != std::string::npos);
  }
  if (const auto pending = readWire<vesk::CrossDevicePending>(text)) {
    check(*pending == *pending);
    check(pending->labelIfAny().has_value() == !pending->deviceLabel.empty());
  }
  if (const auto approved = readWire<vesk::CrossDeviceApproved>(text)) check(*approved == *approved);
  if (const auto revoked = readWire<vesk::DeviceRevokeResponse>(text)) check(*revoked == *revoked);

  std::optional<std::string> word;
  try {
    word = vesk::platform::json::decode<vesk::APIErrorEnvelope>(text).error;
  } catch (const vesk::platform::json::DecodingError&) {
  }
  CrossDeviceFailure conflict = CrossDeviceFailure::alreadyRegistered;
  if (word == "already_paired") conflict = CrossDeviceFailure::alreadyUsed;
  if (word == "device_limit_reached") conflict = CrossDeviceFailure::deviceLimit;
  check(vesk::classifyCrossDeviceFailure(409, body) == conflict);
  const int others[] = {400, 401, 404, 410, 429, 500};
  for (const int status : others) {
    check(vesk::classifyCrossDeviceFailure(status, body) ==
          vesk::classifyCrossDeviceFailure(status, vesk::platform::ByteView()));
  }
  check(vesk::classifyCrossDeviceInviteFailure(static_cast<int>(size % 600)) !=
        vesk::CrossDeviceInviteFailure::unreachable);
  return 0;
}
