#include "VeskKit/control_plane/devices/CrossDeviceInviteFailure.hpp"

namespace vesk {

CrossDeviceInviteFailure classifyCrossDeviceInviteFailure(int status) {
  switch (status) {
    case 401: return CrossDeviceInviteFailure::signedOut;
    case 409: return CrossDeviceInviteFailure::limit;
    case 429: return CrossDeviceInviteFailure::rateLimited;
    default: return CrossDeviceInviteFailure::refused;
  }
}

std::string_view name(CrossDeviceInviteFailure failure) {
  switch (failure) {
    case CrossDeviceInviteFailure::unreachable: return "unreachable";
    case CrossDeviceInviteFailure::offline: return "offline";
    case CrossDeviceInviteFailure::signedOut: return "signedOut";
    case CrossDeviceInviteFailure::limit: return "limit";
    case CrossDeviceInviteFailure::rateLimited: return "rateLimited";
    case CrossDeviceInviteFailure::refused: return "refused";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, CrossDeviceInviteFailure failure) { return out << name(failure); }

}  // namespace vesk
