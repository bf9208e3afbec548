#include "platform/keychain/KeychainLock.hpp"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

// flock has no timed wait: the lock is tried again after pauses that grow
// from a millisecond, so a lock held briefly is taken at once and a long
// wait costs little.
constexpr std::chrono::milliseconds firstPause{1};
constexpr std::chrono::milliseconds longestPause{25};

}  // namespace

KeychainLock::KeychainLock(const std::filesystem::path& file, Deadline deadline) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  std::chrono::steady_clock::duration pause = firstPause;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    const auto now = std::chrono::steady_clock::now();
    if (errno != EWOULDBLOCK || now >= deadline) break;
    std::this_thread::sleep_for(std::min(pause, deadline - now));
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, longestPause);
  }
  ::close(fd_);
  fd_ = -1;
}

KeychainLock::~KeychainLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace vesk::platform
