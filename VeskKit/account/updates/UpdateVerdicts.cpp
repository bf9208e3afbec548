#include "VeskKit/account/updates/UpdateVerdicts.hpp"

namespace vesk {

UpdateAvailableState appleUpdateAvailableVerdict(const MeResponse& me, std::string_view ownVersionName) {
  const ComponentVersionView component = me.appleComponentVersion();
  if (!component.updateAvailable(ownVersionName)) return UpdateAvailableState::hidden();
  return UpdateAvailableState::available(component.latestVersionName());
}

UpdateWallVerdict appleUpdateWallVerdict(const MeResponse& me, std::string_view ownVersionName) {
  const ComponentVersionView component = me.appleComponentVersion();
  const std::string& target =
      component.latestVersionName().empty() ? component.minSupportedVersionName() : component.latestVersionName();
  return UpdateWallVerdict{updateWallState(component.requiresUpgrade(ownVersionName)), target};
}

}  // namespace vesk
