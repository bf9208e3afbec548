#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform {

// Writes `contents` to `path` in one step: a temporary file in the same
// folder is written, flushed to disk and renamed over the old file, then the
// folder itself is flushed. Readers see either the old or the new file, never
// a part. Throws std::filesystem::filesystem_error on failure and leaves the
// old file as it was.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Application Support: $XDG_DATA_HOME, else ~/.local/share. Nothing when
// neither can be found.
std::optional<std::filesystem::path> applicationSupportDirectory();

}  // namespace vesk::platform
