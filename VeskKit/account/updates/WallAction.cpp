#include "VeskKit/account/updates/WallAction.hpp"

namespace vesk {

std::string_view name(WallAction action) {
  switch (action) {
    case WallAction::openAppStore:
      return "openAppStore";
  }
  return "openAppStore";
}

std::ostream& operator<<(std::ostream& out, WallAction action) { return out << name(action); }

}  // namespace vesk
