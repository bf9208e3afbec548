#include "tools/OutputFiles.hpp"

#include <cerrno>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::tools {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
  throw std::runtime_error(
      fmt::format("cannot write {}: {}", path.string(), std::generic_category().message(error)));
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A hidden name beside `path` that no other run picks.
std::filesystem::path besides(const std::filesystem::path& path, std::string_view role) {
  static thread_local std::mt19937_64 random(std::random_device{}());
  return folderOf(path) / fmt::format(".{}.{}-{:016x}", path.filename().string(), role, random());
}

// Writes the contents to a new temporary file beside `path`, flushed to disk,
// and returns its name; on failure nothing is left behind.
std::filesystem::path stage(const std::filesystem::path& path, std::string_view contents) {
  struct stat existing {};
  const bool replacesAFile = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const std::filesystem::path temporary = besides(path, "tmp");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(path, errno);
  int error = 0;
  if (replacesAFile && ::fchmod(fd, existing.st_mode & 0777) != 0) error = errno;
  while (error == 0 && !contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno != EINTR) error = errno;
    } else {
      contents.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    fail(path, error);
  }
  return temporary;
}

}  // namespace

void OutputFiles::add(std::filesystem::path path, std::string contents) {
  files_.push_back({std::move(path), std::move(contents)});
}

void OutputFiles::commit() const {
  struct Step {
    const File* file;
    std::filesystem::path temporary;
    // A second name for the old file, so that it can be put back.
    std::optional<std::filesystem::path> kept;
    bool replaced = false;
  };
  std::vector<Step> steps;
  const auto discard = [&steps] {
    for (const Step& step : steps) {
      if (!step.replaced) ::unlink(step.temporary.c_str());
      if (step.kept) ::unlink(step.kept->c_str());
    }
  };

  try {
    for (const File& file : files_) steps.push_back({&file, stage(file.path, file.contents), std::nullopt});
  } catch (...) {
    discard();
    throw;
  }

  // Every old file but the last one's may have to be put back. A folder
  // needs nothing: no file can be renamed over it.
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    const std::filesystem::path& path = steps[i].file->path;
    struct stat old {};
    if (::lstat(path.c_str(), &old) != 0 || S_ISDIR(old.st_mode)) continue;
    const std::filesystem::path kept = besides(path, "old");
    if (::link(path.c_str(), kept.c_str()) != 0) {
      const int error = errno;
      discard();
      fail(path, error);
    }
    steps[i].kept = kept;
  }

  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (::rename(steps[i].temporary.c_str(), steps[i].file->path.c_str()) == 0) {
      steps[i].replaced = true;
      continue;
    }
    const int error = errno;
    for (std::size_t j = i; j-- > 0;) {
      const char* path = steps[j].file->path.c_str();
      if (steps[j].kept) {
        // Should even this fail, the old file stays under its second name.
        ::rename(steps[j].kept->c_str(), path);
        steps[j].kept.reset();
      } else {
        ::unlink(path);
      }
    }
    discard();
    fail(steps[i].file->path, error);
  }

  discard();
  std::set<std::filesystem::path> folders;
  for (const Step& step : steps) folders.insert(folderOf(step.file->path));
  for (const auto& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
}

}  // namespace vesk::tools
