#include "platform/core/PrivateDirectory.hpp"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {

PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PrivateDirectory& PrivateDirectory::operator=(PrivateDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PrivateDirectory::~PrivateDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

int PrivateDirectory::release() { return std::exchange(fd_, -1); }

PrivateDirectory makePrivateDirectory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return PrivateDirectory();
  PrivateDirectory folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return folder;
  struct stat st {};
  if (::fstat(folder.fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return PrivateDirectory();
  if ((st.st_mode & 077) != 0 && ::fchmod(folder.fd(), 0700) != 0) return PrivateDirectory();
  return folder;
}

}  // namespace vesk::platform
