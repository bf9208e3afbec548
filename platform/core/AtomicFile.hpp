#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Expected.hpp"

namespace vesk::platform {

// How writeFileAtomically names its temporary file and how sure it is of
// the folder.
struct AtomicWriteOptions {
  // The temporary file's name: this prefix, then random digits. None gives
  // "." followed by the file's name and ".tmp-".
  std::optional<std::string> temporaryPrefix;
  // Whether the flush of the folder after the rename must succeed. Without
  // it the new file is in place whatever the folder does; with it a folder
  // that cannot be opened or flushed fails the write (the new file then
  // stands, but a crash may still bring the old one back), for stores that
  // build on what they last committed.
  bool requireFolderSync = false;
};

// Writes `contents` to `path` in one step: a temporary file in the same
// folder (mode 0600) is written, flushed to disk and renamed over the old
// file, then the folder itself is flushed. Readers see either the old or the
// new file, never a part. Throws std::filesystem::filesystem_error on
// failure, having removed the temporary file, and leaves the old file as it
// was unless the failure is the folder flush that `options` requires.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         const AtomicWriteOptions& options = {});

// The name of the file whose atomic write made the temporary file named
// `name` (one killed between writing and renaming leaves it behind), or
// nothing when `name` is not such a temporary file.
std::optional<std::string_view> atomicWriteTarget(std::string_view name);

// Why a file could not be read.
enum class FileReadFailure {
  missing,         // nothing at the path (or a folder on the way is missing)
  unreadable,      // there, but opening or reading it failed (no permission, an I/O error)
  notRegularFile,  // a folder, a FIFO, a device or a socket, possibly behind a symbolic link
  tooLarge,        // a regular file longer than the reader accepts
};

// Files that other processes or a damaged disk may hold are read this way:
// only a regular file (symbolic links followed) and only up to `maxSize`
// bytes. Opening never blocks (a FIFO or a device is refused, not waited on)
// and nothing past the limit is read, so a path that names /dev/zero or a pipe
// neither hangs nor grows memory.
Expected<std::string, FileReadFailure> readRegularFile(const std::filesystem::path& path, std::size_t maxSize);

inline constexpr std::size_t defaultMaxFileSize = std::size_t{16} << 20;

// The whole regular file, or nothing when it cannot be read as readRegularFile
// describes.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxSize = defaultMaxFileSize);

// Moves a damaged file out of the way before a fresh one replaces it: renames
// `path` to "<name>.damaged-<UTC time as YYYYMMDDTHHMMSSZ>" beside it, adding
// "-2", "-3"... when that name is taken, and never replacing another file.
// Gives the new path; throws std::filesystem::filesystem_error on failure and
// then leaves the file where it was.
std::filesystem::path keepAside(const std::filesystem::path& path);

// Application Support: $XDG_DATA_HOME (when absolute), else ~/.local/share.
// Nothing when neither can be found.
std::optional<std::filesystem::path> applicationSupportDirectory();
// The same, read from `environment` (variable name to value) rather than from
// the process's own.
std::optional<std::filesystem::path> applicationSupportDirectory(
    const std::map<std::string, std::string>& environment);

}  // namespace vesk::platform
