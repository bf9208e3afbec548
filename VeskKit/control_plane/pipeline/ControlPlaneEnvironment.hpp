#pragma once

// Which origin a process talks to: production, or a staging host named by
// the environment variable "VESK_STAGING_HOST". The app can publish its
// staging host to the app group ("VeskStagingControlPlaneHost" in
// "group.app.vesk"), so its extensions, started without the variable, find
// the same host. Nothing here holds state; everything may be called from any
// thread.

#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "platform/store/UserDefaults.hpp"

namespace vesk::ControlPlaneEnvironment {

inline constexpr std::string_view stagingHostVariable = "VESK_STAGING_HOST";
inline constexpr std::string_view appGroupSuite = "group.app.vesk";
inline constexpr std::string_view appGroupStagingHostKey = "VeskStagingControlPlaneHost";

// The variable's value when it is set, even empty (the app group is then not
// read); else the text stored under the app-group key; else nothing.
std::optional<std::string> resolveOverrideHost();

// "https" with the override as host when it is present and not empty;
// production otherwise. A staging host never changes the scheme.
ControlPlaneOrigin origin(const std::optional<std::string>& overrideHost);

// When the variable holds a non-empty host, stores it under the app-group key;
// otherwise writes nothing and removes nothing, so an earlier published host
// stays.
void publishStagingHostForExtension();

// The same two rules with the variable's value and the app group given (no
// app group: the suite could not be opened).
std::optional<std::string> resolveOverrideHost(const std::optional<std::string>& variable,
                                               const platform::UserDefaults* appGroup);
void publishStagingHostForExtension(const std::optional<std::string>& variable, platform::UserDefaults* appGroup);

}  // namespace vesk::ControlPlaneEnvironment
