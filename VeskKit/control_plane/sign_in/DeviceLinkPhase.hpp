#pragma once

// Where a device link shown on the sign-in screen stands: waiting for the
// other device, approved there, or ended without a session.

#include <array>

namespace vesk {

enum class DeviceLinkPhase { waiting, found, failed };

// Every case, in declaration order.
inline constexpr std::array<DeviceLinkPhase, 3> allDeviceLinkPhases = {
    DeviceLinkPhase::waiting, DeviceLinkPhase::found, DeviceLinkPhase::failed};

}  // namespace vesk
