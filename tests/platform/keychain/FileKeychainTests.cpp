#include "platform/keychain/FileKeychain.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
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

}  // namespace
}  // namespace vesk::platform
