#include "VeskKit/account/updates/UpdateWallUndetermined.hpp"

namespace vesk {

std::ostream& operator<<(std::ostream& out, const UpdateWallUndetermined& reason) {
  switch (reason.kind()) {
    case UpdateWallUndetermined::Kind::controlPlaneRefused:
      return out << "controlPlaneRefused(" << reason.status().value_or(0) << ")";
    case UpdateWallUndetermined::Kind::noDeviceIdentity: return out << "noDeviceIdentity";
    case UpdateWallUndetermined::Kind::ownVersionUnreadable: return out << "ownVersionUnreadable";
    case UpdateWallUndetermined::Kind::controlPlaneUnreachable: return out << "controlPlaneUnreachable";
    case UpdateWallUndetermined::Kind::responseUnreadable: return out << "responseUnreadable";
  }
  return out << "?";
}

}  // namespace vesk
