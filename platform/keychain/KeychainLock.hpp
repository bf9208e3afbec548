#pragma once

// An exclusive lock on a lock file, shared by every process of the user:
// flock, so threads of one process that each take it exclude each other
// too, and a process that dies releases it.

#include <filesystem>

namespace vesk::platform {

class KeychainLock {
 public:
  // Takes the lock, waiting for whoever holds it; makes the file (0600) when
  // it is missing, but never its folder, and never follows a symbolic link.
  explicit KeychainLock(const std::filesystem::path& file);
  KeychainLock(const KeychainLock&) = delete;
  KeychainLock& operator=(const KeychainLock&) = delete;
  ~KeychainLock();

  // False when the file could not be opened or locked.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vesk::platform
