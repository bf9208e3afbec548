/*
 * Builds each address string once, on first use; origin() derives from host(), so the two agree.
 */
#include "VeskKit/foundations/ProductionControlPlane.hpp"

#include "BuildSettings.hpp"

namespace vesk {

const std::string& ProductionControlPlane::host() {
  static const std::string value = buildSettings::controlPlaneHost;
  return value;
}

const std::string& ProductionControlPlane::origin() {
  static const std::string value = "https://" + host();
  return value;
}

}  // namespace vesk
