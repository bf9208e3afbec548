#include "platform/keychain/KeychainLock.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk::platform {

KeychainLock::KeychainLock(const std::filesystem::path& file) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

KeychainLock::~KeychainLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace vesk::platform
