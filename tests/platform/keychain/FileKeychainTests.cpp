#include "platform/keychain/FileKeychain.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "platform/core/AtomicFile.hpp"
#include "platform/keychain/KeychainItemFile.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::platform {
namespace {

namespace fs = std::filesystem;

class FileKeychainTests : public ::testing::Test {
 protected:
  fs::path folder() const { return dir.path() / "app.vesk" / "keychain"; }
  static mode_t mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  std::string read(const KeychainQuery& query) {
    const auto result = keychain.copyMatching(query, KeychainReturn::data);
    return result.status == Keychain::success ? string(result.value->view()) : Keychain::describe(result.status);
  }

  testing::TemporaryDirectory dir;
  FileKeychain keychain{folder()};
};

TEST_F(FileKeychainTests, ItemsLieIn0600FilesNamedByDigestInA0700Folder) {
  const std::vector<KeychainQuery> addresses = {
      KeychainQuery::genericPassword("../../escape", "acct"),
      KeychainQuery::genericPassword("svc", "/etc/passwd"),
      KeychainQuery::genericPassword("..", "..", "group/.."),
  };
  for (const auto& query : addresses) ASSERT_EQ(keychain.add(query, asBytes("x"), KeychainReturn::nothing).status, 0);
  ASSERT_EQ(keychain.generateKey(KeychainQuery::key(bytes("../tag"))).status, Keychain::success);

  EXPECT_EQ(mode(folder()), 0700u);
  const std::regex itemName("[0-9a-f]{64}\\.item");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder())) {
    const auto name = entry.path().filename().string();
    names.insert(name);
    if (name == "lock") continue;
    EXPECT_TRUE(std::regex_match(name, itemName)) << name;
    EXPECT_EQ(mode(entry.path()), 0600u) << name;
  }
  EXPECT_EQ(names.size(), addresses.size() + 2) << "the items and the lock, nothing else";
  EXPECT_TRUE(names.count(keychain.itemPath(addresses[0]).filename().string()));
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(dir.path())) top.insert(entry.path().filename().string());
  EXPECT_EQ(top, std::set<std::string>{"app.vesk"}) << "no text reached a path outside the folder";
}

TEST_F(FileKeychainTests, AFolderOpenToOthersIsClosedOnTheNextWrite) {
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms(0755));
  ASSERT_EQ(keychain.add(KeychainQuery::genericPassword("svc", "acct"), asBytes("x"), KeychainReturn::nothing).status,
            Keychain::success);
  EXPECT_EQ(mode(folder()), 0700u);
}

TEST_F(FileKeychainTests, ADamagedItemFileIsAnIOFailureThatNoAddReplaces) {
  const auto damaged = KeychainQuery::genericPassword("svc", "damaged");
  const auto healthy = KeychainQuery::genericPassword("svc", "healthy");
  ASSERT_EQ(keychain.add(damaged, asBytes("old"), KeychainReturn::nothing).status, Keychain::success);
  const auto reference = keychain.add(healthy, asBytes("fine"), KeychainReturn::persistentReference);
  const auto path = keychain.itemPath(damaged);
  writeFileAtomically(path, "{\"version\":1,\"class\":");

  EXPECT_EQ(read(damaged), Keychain::describe(Keychain::ioFailure)) << "damage is never read as a missing item";
  EXPECT_EQ(keychain.add(damaged, asBytes("new"), KeychainReturn::nothing).status, Keychain::ioFailure);
  EXPECT_EQ(keychain.update(damaged, asBytes("new")), Keychain::ioFailure);
  EXPECT_EQ(readFile(path), "{\"version\":1,\"class\":");

  ASSERT_TRUE(reference.value);
  EXPECT_EQ(keychain.copyByReference(reference.value->view()).status, Keychain::success)
      << "another item's damage does not hide this one";
  EXPECT_EQ(keychain.remove(damaged), Keychain::success) << "deleting is the way out";
  EXPECT_EQ(read(damaged), Keychain::describe(Keychain::itemNotFound));
  EXPECT_EQ(read(healthy), "fine");
}

TEST_F(FileKeychainTests, AFileHoldingAnotherAddressIsRefused) {
  const auto one = KeychainQuery::genericPassword("svc", "one");
  const auto two = KeychainQuery::genericPassword("svc", "two");
  ASSERT_EQ(keychain.add(one, asBytes("one's secret"), KeychainReturn::nothing).status, Keychain::success);
  ASSERT_EQ(keychain.add(two, asBytes("two's secret"), KeychainReturn::nothing).status, Keychain::success);
  fs::copy_file(keychain.itemPath(one), keychain.itemPath(two), fs::copy_options::overwrite_existing);
  EXPECT_EQ(read(two), Keychain::describe(Keychain::ioFailure));
}

TEST_F(FileKeychainTests, AStoredKeyThatIsNoKeyIsAnIOFailure) {
  const auto query = KeychainQuery::key(bytes("tag"));
  ASSERT_EQ(keychain.generateKey(query).status, Keychain::success);
  const KeychainItemRecord record{query, Bytes(KeychainReference::idSize, 7), SecureBytes(bytes("not a key"))};
  const auto text = KeychainItemFile::encode(record);
  writeFileAtomically(keychain.itemPath(query), string(text.view()));
  EXPECT_EQ(keychain.copyKey(query).status, Keychain::ioFailure);
  EXPECT_EQ(keychain.generateKey(query).status, Keychain::duplicateItem) << "the stored item is kept";
}

TEST_F(FileKeychainTests, ANonRegularFileAtTheAddressIsAnIOFailure) {
  const auto query = KeychainQuery::genericPassword("svc", "acct");
  fs::create_directories(keychain.itemPath(query));
  EXPECT_EQ(read(query), Keychain::describe(Keychain::ioFailure));
  EXPECT_EQ(keychain.add(query, asBytes("x"), KeychainReturn::nothing).status, Keychain::ioFailure);
}

// What a write killed between creating its temporary file and renaming it
// leaves: the whole item, secret included, beside the item's own file.
fs::path plantTemporary(const fs::path& item, std::string_view digits, std::string_view contents) {
  const fs::path temporary = item.parent_path() / ("." + item.filename().string() + ".tmp-" + std::string(digits));
  std::ofstream(temporary) << contents;
  fs::permissions(temporary, fs::perms(0600));
  return temporary;
}

TEST_F(FileKeychainTests, TheLeftoversOfKilledWritesAreDeletedByTheNextWriteOrDelete) {
  const auto stored = KeychainQuery::genericPassword("app.vesk.session.v1", "control-plane");
  const auto neverStored = KeychainQuery::genericPassword("app.vesk.wgkey.v1", "active");
  const auto other = KeychainQuery::genericPassword("svc", "other");
  const struct {
    std::string name;
    std::function<KeychainStatus(FileKeychain&)> call;
    KeychainStatus expected;
  } cases[] = {
      {"delete of the item", [&](FileKeychain& k) { return k.remove(stored); }, Keychain::success},
      {"delete of an item whose only write was killed", [&](FileKeychain& k) { return k.remove(neverStored); },
       Keychain::itemNotFound},
      {"add of another item",
       [&](FileKeychain& k) { return k.add(other, asBytes("x"), KeychainReturn::nothing).status; }, Keychain::success},
      {"update", [&](FileKeychain& k) { return k.update(stored, asBytes("new")); }, Keychain::success},
      {"key generation", [&](FileKeychain& k) { return k.generateKey(KeychainQuery::key(bytes("tag"))).status; },
       Keychain::success},
  };
  for (const auto& c : cases) {
    testing::TemporaryDirectory home;
    FileKeychain fresh(home.path() / "keychain");
    ASSERT_EQ(fresh.add(stored, asBytes("secret"), KeychainReturn::nothing).status, Keychain::success);
    const fs::path leftovers[] = {plantTemporary(fresh.itemPath(stored), "12345", "the old secret"),
                                  plantTemporary(fresh.itemPath(neverStored), "678", "a wiped secret")};
    const fs::path unrelated = home.path() / "keychain" / ".notes.tmp-1";
    std::ofstream(unrelated) << "not an item's";

    EXPECT_EQ(c.call(fresh), c.expected) << c.name;
    for (const auto& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << c.name << ": " << leftover;
    EXPECT_TRUE(fs::exists(unrelated)) << c.name << ": only an item's leftovers go";
  }
}

TEST_F(FileKeychainTests, ReadsAndDeletesRefuseAFolderTheyCannotTrust) {
  const auto query = KeychainQuery::genericPassword("app.vesk.session.v1", "control-plane");
  const auto key = KeychainQuery::key(bytes("app.vesk.devicekey.v1"));
  // A keychain elsewhere holding a session and a key of the attacker's.
  const fs::path planted = dir.path() / "planted";
  FileKeychain plantedKeychain(planted);
  ASSERT_EQ(plantedKeychain.add(query, asBytes("attacker's session"), KeychainReturn::nothing).status,
            Keychain::success);
  const auto reference = plantedKeychain.copyMatching(query, KeychainReturn::persistentReference);
  ASSERT_TRUE(reference.value);
  ASSERT_EQ(plantedKeychain.generateKey(key).status, Keychain::success);
  fs::create_directories(folder().parent_path());

  const auto expectRefused = [&](const std::string& name) {
    EXPECT_EQ(read(query), Keychain::describe(Keychain::ioFailure)) << name;
    EXPECT_EQ(keychain.copyMatching(query, KeychainReturn::persistentReference).status, Keychain::ioFailure) << name;
    EXPECT_EQ(keychain.copyKey(key).status, Keychain::ioFailure) << name;
    EXPECT_EQ(keychain.copyByReference(reference.value->view()).status, Keychain::ioFailure) << name;
    EXPECT_EQ(keychain.remove(query), Keychain::ioFailure) << name;
  };

  fs::permissions(planted, fs::perms(0755));
  fs::create_directory_symlink(planted, folder());
  expectRefused("a symbolic link");
  EXPECT_EQ(mode(planted), 0755u) << "the link's target is left as it was";
  fs::remove(folder());

  if (::geteuid() == 0) {
    fs::rename(planted, folder());
    ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
    expectRefused("another user's folder");
    ASSERT_EQ(::chown(folder().c_str(), 0, 0), 0);
    fs::rename(folder(), planted);
  }
  EXPECT_EQ(plantedKeychain.copyMatching(query, KeychainReturn::data).status, Keychain::success);
}

TEST_F(FileKeychainTests, ItemFilesOpenToOthersOrOwnedBySomeoneElseAreNeverHandedOut) {
  const auto query = KeychainQuery::genericPassword("app.vesk.session.v1", "control-plane");
  const auto key = KeychainQuery::key(bytes("app.vesk.devicekey.v1"));
  const struct {
    std::string name;
    fs::perms mode;
    bool foreign;
  } cases[] = {
      {"0666", fs::perms(0666), false},
      {"0644", fs::perms(0644), false},
      {"0620", fs::perms(0620), false},
      {"0604", fs::perms(0604), false},
      {"another user's", fs::perms(0600), true},
  };
  for (const auto& c : cases) {
    if (c.foreign && ::geteuid() != 0) continue;
    testing::TemporaryDirectory home;
    FileKeychain fresh(home.path() / "keychain");
    ASSERT_EQ(fresh.add(query, asBytes("planted"), KeychainReturn::nothing).status, Keychain::success);
    const auto reference = fresh.copyMatching(query, KeychainReturn::persistentReference);
    ASSERT_TRUE(reference.value);
    ASSERT_EQ(fresh.generateKey(key).status, Keychain::success);
    for (const auto& path : {fresh.itemPath(query), fresh.itemPath(key)}) {
      fs::permissions(path, c.mode);
      if (c.foreign) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      }
    }

    EXPECT_EQ(fresh.copyMatching(query, KeychainReturn::data).status, Keychain::ioFailure) << c.name;
    EXPECT_EQ(fresh.copyKey(key).status, Keychain::ioFailure) << c.name;
    EXPECT_EQ(fresh.copyByReference(reference.value->view()).status, Keychain::itemNotFound) << c.name;
    EXPECT_EQ(fresh.add(query, asBytes("x"), KeychainReturn::nothing).status, Keychain::ioFailure)
        << c.name << ": never overwritten by an add";
    EXPECT_EQ(fresh.remove(query), Keychain::success) << c.name << ": deleting is the way out";
  }
}

TEST_F(FileKeychainTests, AReadNarrowsAFolderOfTheUsersOpenToOthers) {
  const auto query = KeychainQuery::genericPassword("svc", "acct");
  ASSERT_EQ(keychain.add(query, asBytes("x"), KeychainReturn::nothing).status, Keychain::success);
  fs::permissions(folder(), fs::perms::all);
  EXPECT_EQ(read(query), "x");
  EXPECT_EQ(mode(folder()), 0700u);
  EXPECT_EQ(read(KeychainQuery::genericPassword("svc", "other")), Keychain::describe(Keychain::itemNotFound));
}

}  // namespace
}  // namespace vesk::platform
