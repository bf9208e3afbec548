#include "VeskKit/account/updates/UpdateAvailableState.hpp"

namespace vesk {

std::ostream& operator<<(std::ostream& out, const UpdateAvailableState& state) {
  if (!state.targetVersionName()) return out << "hidden";
  return out << "available(" << *state.targetVersionName() << ")";
}

}  // namespace vesk
