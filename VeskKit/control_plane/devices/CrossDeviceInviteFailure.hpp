#pragma once

// Why the invitation call gave no invitation, for the screen that shows it.

#include <ostream>
#include <string_view>

namespace vesk {

enum class [[nodiscard]] CrossDeviceInviteFailure { unreachable, offline, signedOut, limit, rateLimited, refused };

// A refusal by its status alone (the body is never read):
//   401 signedOut, 409 limit (the account has as many invitations or devices
//   as it may), 429 rateLimited, anything else refused.
CrossDeviceInviteFailure classifyCrossDeviceInviteFailure(int status);

// The case's name, "signedOut".
std::string_view name(CrossDeviceInviteFailure failure);
std::ostream& operator<<(std::ostream& out, CrossDeviceInviteFailure failure);

}  // namespace vesk
