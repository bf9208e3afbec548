#pragma once

// Folders that only the current user may enter, for the sockets and small
// files that other users must neither read nor plant. The shared temporary
// folder is never one of them.

#include <filesystem>
#include <optional>

#include "platform/core/PrivateDirectory.hpp"

namespace vesk::platform {

// "app.vesk" in $XDG_RUNTIME_DIR when that names a folder the user owns and
// no one else may enter; else "app.vesk" in the user's cache folder
// ($XDG_CACHE_HOME, else ".cache" in the home folder, taken from $HOME or the
// password database). Made with makePrivateDirectory() on each call. Nothing
// when no such folder can be had.
std::optional<std::filesystem::path> userRuntimeDirectory();

}  // namespace vesk::platform
