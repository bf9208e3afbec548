#include "platform/core/RuntimeDirectory.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::platform {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

fs::path folderWithMode(const fs::path& path, fs::perms perms) {
  fs::create_directory(path);
  fs::permissions(path, perms, fs::perm_options::replace);
  return path;
}

TEST(UserRuntimeDirectory, TheSessionsFolderWhenPrivateElseTheUsersCache) {
  testing::TemporaryDirectory root;
  const fs::path runtime = folderWithMode(root.path() / "runtime", fs::perms::owner_all);
  const fs::path open = folderWithMode(root.path() / "open", fs::perms::all);
  const fs::path groupReadable =
      folderWithMode(root.path() / "group", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::path cache = root.path() / "cache";
  const fs::path home = root.path() / "home";
  fs::create_directory(home);

  struct Case {
    const char* name;
    std::optional<std::string> runtimeDir, cacheHome, homeDir;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"private runtime folder", runtime.string(), cache.string(), home.string(), runtime / "app.vesk"},
      {"runtime folder open to all", open.string(), cache.string(), home.string(), cache / "app.vesk"},
      {"runtime folder open to the group", groupReadable.string(), cache.string(), home.string(), cache / "app.vesk"},
      {"relative runtime folder", "runtime", cache.string(), home.string(), cache / "app.vesk"},
      {"missing runtime folder", (root.path() / "gone").string(), cache.string(), home.string(), cache / "app.vesk"},
      {"no runtime folder", std::nullopt, cache.string(), home.string(), cache / "app.vesk"},
      {"no cache folder named", std::nullopt, std::nullopt, home.string(), home / ".cache" / "app.vesk"},
      {"relative cache folder", std::nullopt, "cache", home.string(), home / ".cache" / "app.vesk"},
  };
  for (const Case& c : cases) {
    testing::ScopedEnvironment environment{
        {"XDG_RUNTIME_DIR", c.runtimeDir}, {"XDG_CACHE_HOME", c.cacheHome}, {"HOME", c.homeDir}};
    const std::optional<fs::path> folder = userRuntimeDirectory();
    EXPECT_EQ(folder, c.expected) << c.name;
    if (folder) {
      EXPECT_EQ(modeOf(*folder), 0700u) << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(open / "app.vesk"));
  EXPECT_FALSE(fs::exists(groupReadable / "app.vesk"));
}

TEST(MakePrivateDirectory, MakesOrNarrowsOnlyTheUsersOwnFolder) {
  testing::TemporaryDirectory root;
  const fs::path fresh = root.path() / "fresh";
  EXPECT_TRUE(makePrivateDirectory(fresh));
  EXPECT_EQ(modeOf(fresh), 0700u);
  EXPECT_TRUE(makePrivateDirectory(fresh)) << "a second call";

  const fs::path open = folderWithMode(root.path() / "open", fs::perms::all);
  EXPECT_TRUE(makePrivateDirectory(open));
  EXPECT_EQ(modeOf(open), 0700u);

  fs::create_directory_symlink(fresh, root.path() / "link");
  EXPECT_FALSE(makePrivateDirectory(root.path() / "link"));

  std::ofstream(root.path() / "file") << "x";
  EXPECT_FALSE(makePrivateDirectory(root.path() / "file"));
  EXPECT_FALSE(makePrivateDirectory(root.path() / "missing" / "child"));

  if (::geteuid() == 0) {
    const fs::path foreign = folderWithMode(root.path() / "foreign", fs::perms::all);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(makePrivateDirectory(foreign));
    EXPECT_EQ(modeOf(foreign), 0777u) << "another user's folder was changed";
  }
}

}  // namespace
}  // namespace vesk::platform
