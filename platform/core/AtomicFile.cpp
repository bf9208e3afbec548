#include "platform/core/AtomicFile.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path) {
  const int error = errno != 0 ? errno : EIO;
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void writeAll(int fd, std::string_view data, const std::filesystem::path& path) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write", path);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

constexpr std::string_view temporaryMark = ".tmp-";

std::string randomSuffix() {
  static thread_local std::mt19937_64 rng(std::random_device{}());
  return std::to_string(rng());
}

}  // namespace

std::optional<std::string_view> atomicWriteTarget(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  const std::size_t mark = name.rfind(temporaryMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  const std::string_view suffix = name.substr(mark + temporaryMark.size());
  if (suffix.empty() || suffix.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return name.substr(1, mark - 1);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         const AtomicWriteOptions& options) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string prefix = options.temporaryPrefix.value_or("." + path.filename().string() + std::string(temporaryMark));
  const std::filesystem::path temporary = folder / (prefix + randomSuffix());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fail("open", temporary);
  try {
    writeAll(fd, contents, temporary);
    if (::fsync(fd) != 0) fail("fsync", temporary);
  } catch (...) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = saved;
    throw;
  }
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    fail("close", temporary);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    fail("rename", path);
  }
  // The rename is durable only once the folder itself is flushed.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    if (options.requireFolderSync) fail("open", folder);
    return;
  }
  if (::fsync(dir) != 0 && options.requireFolderSync) {
    const int saved = errno;
    ::close(dir);
    errno = saved;
    fail("fsync", folder);
  }
  ::close(dir);
}

Expected<std::string, FileReadFailure> readRegularFile(const std::filesystem::path& path, std::size_t maxSize) {
  const auto failure = [](int error) {
    return Unexpected{error == ENOENT || error == ENOTDIR ? FileReadFailure::missing : FileReadFailure::unreadable};
  };
  // Looked at before opening, so a device is not even opened; checked again
  // on the open descriptor, since the path may change in between.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failure(errno);
  if (!S_ISREG(info.st_mode)) return Unexpected{FileReadFailure::notRegularFile};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &info) != 0) return failure(errno);
  if (!S_ISREG(info.st_mode)) return Unexpected{FileReadFailure::notRegularFile};
  if (static_cast<std::uintmax_t>(info.st_size) > maxSize) return Unexpected{FileReadFailure::tooLarge};

  std::string contents;
  contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected{FileReadFailure::unreadable};
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (static_cast<std::size_t>(n) > maxSize - contents.size()) return Unexpected{FileReadFailure::tooLarge};
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return contents;
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxSize) {
  auto contents = readRegularFile(path, maxSize);
  if (!contents) return std::nullopt;
  return std::move(contents).value();
}

std::filesystem::path keepAside(const std::filesystem::path& path) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path.filename().string() + ".damaged-" + stamp;
  for (int attempt = 1;; ++attempt) {
    if (attempt > 10000) {
      errno = EEXIST;
      fail("rename", path);
    }
    const std::filesystem::path target =
        path.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) fail("rename", path);
    // A file system that cannot rename without replacing: a new link to the
    // file, which fails when the name is taken, then the old name goes.
    if (::link(path.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) continue;
      fail("link", path);
    }
    if (::unlink(path.c_str()) != 0) {
      const int saved = errno;
      ::unlink(target.c_str());
      errno = saved;
      fail("unlink", path);
    }
    return target;
  }
}

namespace {

std::optional<std::filesystem::path> applicationSupportFrom(const char* xdg, const char* home) {
  if (xdg && *xdg == '/') return std::filesystem::path(xdg);
  if (home && *home) return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> applicationSupportDirectory() {
  return applicationSupportFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<std::filesystem::path> applicationSupportDirectory(
    const std::map<std::string, std::string>& environment) {
  const auto value = [&](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  return applicationSupportFrom(value("XDG_DATA_HOME"), value("HOME"));
}

}  // namespace vesk::platform
