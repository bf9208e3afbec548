#pragma once

// Folders that only the current user may enter: the keychain's files, the
// country packs, the sockets of the notify centre. Every such folder is made
// or opened through makePrivateDirectory(), so each of them is checked the
// same way, on the open folder rather than on a path that may change between
// a check and its use.

#include <filesystem>

namespace vesk::platform {

// A folder makePrivateDirectory() opened (O_DIRECTORY, close-on-exec), closed
// when the value goes. False when the folder could not be had.
class PrivateDirectory {
 public:
  PrivateDirectory() = default;
  explicit PrivateDirectory(int fd) : fd_(fd) {}
  PrivateDirectory(PrivateDirectory&& other) noexcept;
  PrivateDirectory& operator=(PrivateDirectory&& other) noexcept;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Hands the descriptor over to the caller, who then closes it.
  int release();

 private:
  int fd_ = -1;
};

// Makes `path` a folder only this user may enter, or opens the one there:
// creates it with mode 0700 when missing (its parent must exist), opens it
// without following a symbolic link, checks on the open folder that it is
// the user's, and takes group and other access away from it (fchmod on the
// descriptor). False when `path` is a symbolic link, not a folder, another
// user's, or cannot be made or narrowed.
[[nodiscard]] PrivateDirectory makePrivateDirectory(const std::filesystem::path& path);

}  // namespace vesk::platform
