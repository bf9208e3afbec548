#include "VeskKit/account/updates/UpdateWallState.hpp"

namespace vesk {

std::ostream& operator<<(std::ostream& out, const UpdateWallState& state) {
  if (!state.action()) return out << "hidden";
  return out << "blocking(" << *state.action() << ")";
}

UpdateWallState updateWallState(bool requiresUpgrade) {
  return requiresUpgrade ? UpdateWallState::blocking(WallAction::openAppStore) : UpdateWallState::hidden();
}

}  // namespace vesk
