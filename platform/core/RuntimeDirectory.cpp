#include "platform/core/RuntimeDirectory.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

constexpr const char* folderName = "app.vesk";

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeDirectory() {
  if (auto home = absoluteVariable("HOME")) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  if (!found->pw_dir || *found->pw_dir != '/') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

// The session's runtime folder is trusted only as the convention promises
// it: the user's own, closed to everyone else.
bool isPrivateFolder(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::optional<std::filesystem::path> userRuntimeDirectory() {
  if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(*runtime)) {
    const std::filesystem::path folder = *runtime / folderName;
    if (makePrivateDirectory(folder)) return folder;
  }
  std::optional<std::filesystem::path> cache = absoluteVariable("XDG_CACHE_HOME");
  if (!cache) {
    if (auto home = homeDirectory()) cache = *home / ".cache";
  }
  if (!cache) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(*cache, error);
  const std::filesystem::path folder = *cache / folderName;
  if (makePrivateDirectory(folder)) return folder;
  return std::nullopt;
}

}  // namespace vesk::platform
