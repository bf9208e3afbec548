/*
 * Keeps two optional booleans, confirmed and active, in one small JSON file and checks that they
 * survive each other's writes, clears, damaged contents and file system failures. Most tests drive
 * a store inside a temporary folder and then compare the raw file text, so the stored format is
 * pinned along with the values read back. The location tests instead change the environment and
 * check which folder is chosen and who may enter it.
 */
#include "VeskKit/tunnel_config/provider/AdBlockFingerprintStore.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/core/AtomicFile.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the text is on file before the next
// read. Earlier contents are replaced.
void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Bypasses the store, so a mistake shared by its reading and writing can't hide itself.
std::optional<std::string> fileText(const fs::path& path) {
  return platform::readFile(path);
}

class AdBlockFingerprintStoreTest : public ::testing::Test {
 protected:
  testing::TemporaryDirectory folder_;
  // Must stay below `folder_`: members are initialised in declaration order, and this one needs
  // the folder's path.
  AdBlockFingerprintStore store_ = AdBlockFingerprintStore::inDirectory(folder_.path());
};

TEST_F(AdBlockFingerprintStoreTest, EachWriteKeepsTheOtherValue) {
  EXPECT_EQ(store_.fileURL(), folder_.path() / "adblock-fingerprint.json");
  EXPECT_EQ(store_.readConfirmed(), std::nullopt);
  EXPECT_EQ(store_.readActive(), std::nullopt);

  store_.writeActive(true);
  EXPECT_EQ(store_.readConfirmed(), std::nullopt);
  EXPECT_EQ(store_.readActive(), true);
  // A value that was never written is left out of the file, not stored as null or false.
  EXPECT_EQ(fileText(store_.fileURL()), R"({"active":true})");

  store_.writeConfirmed(false);
  EXPECT_EQ(store_.readConfirmed(), false);
  EXPECT_EQ(store_.readActive(), true);
  // Confirmed comes first although active was written first: the order is fixed, not that of the
  // writes.
  EXPECT_EQ(fileText(store_.fileURL()), R"({"confirmed":false,"active":true})");

  store_.writeActive(false);
  EXPECT_EQ(fileText(store_.fileURL()), R"({"confirmed":false,"active":false})");
}

TEST_F(AdBlockFingerprintStoreTest, ClearingLeavesTheFileWithWhatRemains) {
  store_.writeConfirmed(true);
  store_.writeActive(false);

  store_.clearActive();
  EXPECT_EQ(fileText(store_.fileURL()), R"({"confirmed":true})");
  EXPECT_EQ(store_.readActive(), std::nullopt);
  EXPECT_EQ(store_.readConfirmed(), true);

  store_.clearConfirmed();
  // With both values gone the file stays as an empty object; it isn't deleted. Clearing once more
  // changes nothing.
  EXPECT_EQ(fileText(store_.fileURL()), "{}");
  EXPECT_EQ(store_.readConfirmed(), std::nullopt);

  store_.clearConfirmed();
  EXPECT_EQ(fileText(store_.fileURL()), "{}");
}

TEST_F(AdBlockFingerprintStoreTest, DamagedFilesReadAsEmptyAndTheNextWriteMendsThem) {
  struct Case {
    const char* contents;
    std::optional<bool> confirmed, active;
  };
  // A record is taken whole or not at all: with "active":1 the valid "confirmed":true is lost too,
  // and a byte that isn't UTF-8 in an unrelated member has the same effect. A null member is
  // merely unset, so the active value beside it still counts. Unknown members and extra whitespace
  // are accepted.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"not json", std::nullopt, std::nullopt},
      {R"({"confirmed":true)", std::nullopt, std::nullopt},
      {"[true,false]", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {R"({"confirmed":"true","active":true})", std::nullopt, std::nullopt},
      {R"({"confirmed":true,"active":1})", std::nullopt, std::nullopt},
      {R"({"confirmed":true,"active":{}})", std::nullopt, std::nullopt},
      {"{\"confirmed\":true,\"x\":\"\xff\"}", std::nullopt, std::nullopt},
      {R"({"confirmed":null,"active":false})", std::nullopt, false},
      {R"({"confirmed":true,"extra":{"nested":[1,2]}})", true, std::nullopt},
      {R"(  {"active" : true}  )", std::nullopt, true},
  };
  for (const Case& c : cases) {
    // Overwrites what the previous row's write left behind, so the rows don't depend on each
    // other.
    writeText(store_.fileURL(), c.contents);
    EXPECT_EQ(store_.readConfirmed(), c.confirmed) << c.contents;
    EXPECT_EQ(store_.readActive(), c.active) << c.contents;
    // Parsing the text directly must agree with reading it through the file.
    EXPECT_EQ(AdBlockFingerprintStore::Record::parse(c.contents), (AdBlockFingerprintStore::Record{c.confirmed, c.active}));

    store_.writeConfirmed(false);
    // The write replaces confirmed and carries over active only if it was readable. From
    // {"confirmed":true,"extra":...} the result is {"confirmed":false}: unknown members are
    // dropped.
    const std::string expected = c.active ? (*c.active ? R"({"confirmed":false,"active":true})"
                                                       : R"({"confirmed":false,"active":false})")
                                          : R"({"confirmed":false})";
    EXPECT_EQ(fileText(store_.fileURL()), expected) << c.contents;
  }
}

TEST_F(AdBlockFingerprintStoreTest, MakesItsFolderWhenMissing) {
  // Two levels are missing here, so creating just the last folder would not be enough.
  const auto store = AdBlockFingerprintStore::inDirectory(folder_.path() / "data" / "app.vesk");
  store.writeConfirmed(true);
  EXPECT_TRUE(fs::is_directory(folder_.path() / "data" / "app.vesk"));
  EXPECT_EQ(store.readConfirmed(), true);
}

TEST_F(AdBlockFingerprintStoreTest, AFileThatCannotBeHadNeverThrows) {
  // A folder where the file should be: nothing reads, and the write cannot
  // replace it.
  fs::create_directory(store_.fileURL());
  EXPECT_EQ(store_.readConfirmed(), std::nullopt);
  EXPECT_NO_THROW(store_.writeConfirmed(true));
  EXPECT_NO_THROW(store_.clearActive());
  EXPECT_TRUE(fs::is_directory(store_.fileURL()));

  // A plain file where its folder should be.
  writeText(folder_.path() / "blocked", "x");
  // No folder can be made at this path because a plain file holds the name. The write gives up
  // silently and must leave that file's "x" alone.
  const auto blocked = AdBlockFingerprintStore::inDirectory(folder_.path() / "blocked");
  EXPECT_NO_THROW(blocked.writeActive(true));
  EXPECT_EQ(blocked.readActive(), std::nullopt);
  EXPECT_EQ(fileText(folder_.path() / "blocked"), "x");

  // An empty path is a valid state for a store: writes do nothing visible and reads find no value.
  const AdBlockFingerprintStore nowhere{fs::path()};
  EXPECT_NO_THROW(nowhere.writeActive(true));
  EXPECT_EQ(nowhere.readActive(), std::nullopt);
}

TEST_F(AdBlockFingerprintStoreTest, AFailedWriteLeavesThePreviousFile) {
  // A name so long that the file exists but no temporary file beside it can
  // be made: every write fails.
  const AdBlockFingerprintStore store(folder_.path() / std::string(240, 'a'));
  writeText(store.fileURL(), R"({"confirmed":true})");
  // Both a write and a clear are tried, since each has to replace the file. Neither reports the
  // failure; the old contents simply remain.
  store.writeActive(true);
  store.clearConfirmed();
  EXPECT_EQ(fileText(store.fileURL()), R"({"confirmed":true})");
  EXPECT_EQ(store.readConfirmed(), true);
}

// Tries the choices in order: the data folder, then a runtime folder closed to others, then the
// cache folder. A choice that can't be created or that others may enter is passed over.
TEST(AdBlockFingerprintStoreLocation, ApplicationSupportElseAFolderOnlyTheUserMayEnter) {
  testing::TemporaryDirectory home;
  const fs::path data = home.path() / "data";
  const fs::path runtime = home.path() / "runtime";
  const fs::path cache = home.path() / "cache";
  const fs::path shared = home.path() / "shared";
  fs::create_directory(runtime);
  // Set explicitly because the mode given by `create_directory` depends on the umask. The runtime
  // folder becomes 0700 and the shared one 0777, which is the difference the rows rely on.
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all, fs::perm_options::replace);
  // A path that runs through a plain file can't be created, which gives the row whose data folder
  // fails.
  writeText(home.path() / "plain-file", "");

  struct Case {
    const char* name;
    std::optional<std::string> dataHome, runtimeDir;
    fs::path expected;
  };
  const Case cases[] = {
      {"application support", data.string(), runtime.string(), data / "app.vesk" / "adblock-fingerprint.json"},
      {"no application support", std::nullopt, runtime.string(), runtime / "app.vesk" / "adblock-fingerprint.json"},
      {"application support cannot be made", (home.path() / "plain-file" / "data").string(), runtime.string(),
       runtime / "app.vesk" / "adblock-fingerprint.json"},
      {"runtime folder open to others", std::nullopt, shared.string(), cache / "app.vesk" / "adblock-fingerprint.json"},
      {"no runtime folder", std::nullopt, std::nullopt, cache / "app.vesk" / "adblock-fingerprint.json"},
  };
  for (const Case& c : cases) {
    // HOME is unset in every row, so a missing XDG_DATA_HOME can't be made up for by a default
    // below the home folder.
    testing::ScopedEnvironment environment{
        {"XDG_DATA_HOME", c.dataHome}, {"HOME", std::nullopt}, {"XDG_RUNTIME_DIR", c.runtimeDir},
        {"XDG_CACHE_HOME", cache.string()}};
    const fs::path location = AdBlockFingerprintStore::sharedLocation();
    EXPECT_EQ(location, c.expected) << c.name;
    EXPECT_NE(location.parent_path(), fs::temp_directory_path()) << c.name;
    struct stat st {};
    // The 0700 rule is checked for the fallback folders only. The successful stat also shows that
    // the folder exists by the time the location is returned.
    if (location.parent_path() != data / "app.vesk") {
      ASSERT_EQ(::stat(location.parent_path().c_str(), &st), 0) << c.name;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
    }
  }
  // The test never creates this folder itself, so finding it proves that the lookup did.
  EXPECT_TRUE(fs::is_directory(data)) << "Application Support is made when missing";
  EXPECT_FALSE(fs::exists(shared / "app.vesk")) << "nothing is made in a folder others may enter";
}

TEST(AdBlockFingerprintStoreLocation, SharedIsOneStoreOfTheFixedName) {
  // Compares addresses, so two separate stores with the same path would fail.
  EXPECT_EQ(&AdBlockFingerprintStore::shared(), &AdBlockFingerprintStore::shared());
  EXPECT_EQ(AdBlockFingerprintStore::shared().fileURL().filename(), "adblock-fingerprint.json");
}

}  // namespace
}  // namespace vesk
