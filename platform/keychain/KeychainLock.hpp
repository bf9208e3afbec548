#pragma once

// An exclusive lock on a lock file, shared by every process of the user:
// flock, so threads of one process that each take it exclude each other
// too, and a process that dies releases it.

#include <chrono>
#include <filesystem>

namespace vesk::platform {

class KeychainLock {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Takes the lock, waiting for whoever holds it until `deadline` at the
  // latest: a holder that is stopped or stuck must not hold every caller of
  // every process past its own call's bound. Makes the file (0600) when it
  // is missing, but never its folder, and never follows a symbolic link.
  KeychainLock(const std::filesystem::path& file, Deadline deadline);
  KeychainLock(const KeychainLock&) = delete;
  KeychainLock& operator=(const KeychainLock&) = delete;
  ~KeychainLock();

  // False when the file could not be opened, or not locked by the deadline.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vesk::platform
