#include "VeskKit/control_plane/pipeline/ControlPlaneEnvironment.hpp"

#include <cstdlib>

namespace vesk::ControlPlaneEnvironment {

namespace {

std::optional<std::string> variable() {
  const char* value = std::getenv(std::string(stagingHostVariable).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

platform::FileUserDefaults openAppGroup() { return platform::FileUserDefaults(std::string(appGroupSuite)); }

}  // namespace

std::optional<std::string> resolveOverrideHost(const std::optional<std::string>& variable,
                                               const platform::UserDefaults* appGroup) {
  if (variable) return variable;
  if (appGroup == nullptr) return std::nullopt;
  return appGroup->string(appGroupStagingHostKey);
}

void publishStagingHostForExtension(const std::optional<std::string>& variable, platform::UserDefaults* appGroup) {
  if (!variable || variable->empty() || appGroup == nullptr) return;
  appGroup->set(appGroupStagingHostKey, platform::PropertyListValue(*variable));
}

std::optional<std::string> resolveOverrideHost() {
  if (auto value = variable()) return value;
  const platform::FileUserDefaults appGroup = openAppGroup();
  return resolveOverrideHost(std::nullopt, &appGroup);
}

ControlPlaneOrigin origin(const std::optional<std::string>& overrideHost) {
  if (overrideHost && !overrideHost->empty()) return ControlPlaneOrigin("https", *overrideHost);
  return ControlPlaneOrigin::production();
}

void publishStagingHostForExtension() {
  const auto value = variable();
  if (!value || value->empty()) return;
  platform::FileUserDefaults appGroup = openAppGroup();
  publishStagingHostForExtension(value, &appGroup);
}

}  // namespace vesk::ControlPlaneEnvironment
