#include "VeskKit/control_plane/pipeline/VeskSecurityConstants.hpp"

#include "BuildSettings.hpp"
#include "VeskKit/foundations/ProductionControlPlane.hpp"

namespace vesk::VeskSecurityConstants {

const std::string& controlPlaneHost() { return ProductionControlPlane::host(); }

const std::vector<std::string>& controlPlaneFallbackIPs() {
  static const std::vector<std::string> value{buildSettings::controlPlaneFallbackIP};
  return value;
}

const std::string& pairingResponseSigningKeyHex() {
  static const std::string value = buildSettings::pairingSigningKeyHex;
  return value;
}

}  // namespace vesk::VeskSecurityConstants
