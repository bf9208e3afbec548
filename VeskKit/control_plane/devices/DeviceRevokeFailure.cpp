#include "VeskKit/control_plane/devices/DeviceRevokeFailure.hpp"

namespace vesk {

std::string_view name(DeviceRevokeFailure failure) {
  switch (failure) {
    case DeviceRevokeFailure::unreachable: return "unreachable";
    case DeviceRevokeFailure::signedOut: return "signedOut";
    case DeviceRevokeFailure::refused: return "refused";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, DeviceRevokeFailure failure) { return out << name(failure); }

}  // namespace vesk
