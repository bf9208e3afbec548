#pragma once

// Why a device management call (revoke one device, revoke all others,
// rename) failed, for the device list's screen.

#include <ostream>
#include <string_view>

namespace vesk {

enum class [[nodiscard]] DeviceRevokeFailure { unreachable, signedOut, refused };

// The case's name, "signedOut".
std::string_view name(DeviceRevokeFailure failure);
std::ostream& operator<<(std::ostream& out, DeviceRevokeFailure failure);

}  // namespace vesk
