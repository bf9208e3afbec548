#include "platform/core/AtomicFile.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>
#include <thread>

#include "tests/support/TemporaryDirectory.hpp"
#include "tests/support/Unprivileged.hpp"

namespace vesk::platform {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

class AtomicFileTests : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return dir.path() / name; }

  TemporaryDirectory dir;
};

TEST_F(AtomicFileTests, ReadsOnlyRegularFilesWithinTheLimitAndNeverBlocks) {
  writeFileAtomically(path("file"), "0123456789");
  fs::create_directory(path("folder"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink(path("fifo"), path("link-to-fifo"));
  fs::create_symlink("/dev/zero", path("link-to-zero"));
  fs::create_symlink(path("file"), path("link-to-file"));

  using Result = Expected<std::string, FileReadFailure>;
  const struct Case {
    fs::path path;
    std::size_t limit;
    Result expected;
  } cases[] = {
      {path("file"), 10, std::string("0123456789")},
      {path("link-to-file"), 10, std::string("0123456789")},
      {path("file"), 9, Unexpected{FileReadFailure::tooLarge}},
      {path("missing"), 10, Unexpected{FileReadFailure::missing}},
      {path("missing") / "below", 10, Unexpected{FileReadFailure::missing}},
      {path("file") / "below", 10, Unexpected{FileReadFailure::missing}},
      {path("folder"), 10, Unexpected{FileReadFailure::notRegularFile}},
      {path("fifo"), 10, Unexpected{FileReadFailure::notRegularFile}},  // no writer: opening would wait forever
      {path("link-to-fifo"), 10, Unexpected{FileReadFailure::notRegularFile}},
      {"/dev/zero", 10, Unexpected{FileReadFailure::notRegularFile}},  // endless
      {path("link-to-zero"), 10, Unexpected{FileReadFailure::notRegularFile}},
  };
  for (const Case& c : cases) EXPECT_EQ(readRegularFile(c.path, c.limit), c.expected) << c.path;
  EXPECT_EQ(readFile(path("link-to-zero")), std::nullopt);
}

TEST_F(AtomicFileTests, AFifoIsRefusedEvenWhenAWriterIsReady) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::thread writer([this] {
    // Opening for writing waits until someone opens the FIFO for reading.
    const int fd = ::open(path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, "<plist><true/></plist>", 22);
    ::close(fd);
  });
  EXPECT_EQ(readFile(path("fifo")), std::nullopt);
  // Let the writer through if the reader above did not.
  const int release = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (release >= 0) ::close(release);
}

TEST_F(AtomicFileTests, AFileThatMayNotBeReadIsUnreadableNotMissing) {
  writeFileAtomically(path("secret"), "four keys");
  writeFileAtomically(path("open"), "for anyone");
  fs::permissions(path("secret"), fs::perms::none);
  fs::permissions(path("open"), fs::perms::all);
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path secret = path("secret");
  const fs::path open = path("open");
  EXPECT_EQ(testing::runUnprivileged([&secret, &open] {
              if (readFile(open) != "for anyone") return 2;
              const auto result = readRegularFile(secret, 100);
              return !result && result.error() == FileReadFailure::unreadable ? 0 : 1;
            }),
            0);
}

TEST_F(AtomicFileTests, KeepAsideMovesTheFileToAFreshNameBesideIt) {
  std::set<fs::path> kept;
  for (const std::string contents : {"first damage", "second damage", "third damage"}) {
    writeFileAtomically(path("suite.plist"), contents);
    const fs::path aside = keepAside(path("suite.plist"));
    EXPECT_FALSE(fs::exists(path("suite.plist")));
    EXPECT_EQ(aside.parent_path(), dir.path());
    EXPECT_EQ(aside.filename().string().rfind("suite.plist.damaged-", 0), 0u) << aside;
    EXPECT_EQ(readFile(aside), contents) << "an earlier kept file is never replaced";
    kept.insert(aside);
  }
  EXPECT_EQ(kept.size(), 3u);
  for (const auto& aside : kept) EXPECT_TRUE(fs::exists(aside));
  EXPECT_THROW(keepAside(path("missing")), fs::filesystem_error);
}

// The names in the folder, so a test can tell that a failed write left no
// temporary file behind.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(AtomicFileTests, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  writeFileAtomically(path("suite.plist"), "old");
  fs::create_directories(path("taken") / "inside");
  const std::set<std::string> before = namesIn(dir.path());

  // The temporary file cannot be made: no folder.
  EXPECT_THROW(writeFileAtomically(path("missing") / "suite.plist", "new"), fs::filesystem_error);

  // Writing fails half way: the file size limit stops it after four bytes.
  {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(writeFileAtomically(path("suite.plist"), "a document longer than four bytes"),
                 fs::filesystem_error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  }

  // The rename fails: a folder that is not empty stands at the path.
  EXPECT_THROW(writeFileAtomically(path("taken"), "new"), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(path("taken") / "inside"));

  EXPECT_EQ(namesIn(dir.path()), before);
  EXPECT_EQ(readFile(path("suite.plist")), "old");
}

}  // namespace
}  // namespace vesk::platform
