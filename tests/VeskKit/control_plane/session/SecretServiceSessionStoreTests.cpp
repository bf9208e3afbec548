/*
 * Runs KeychainSessionStore against the test keyring: two sessions are saved in turn, read back,
 * inspected as raw keyring items and then discarded. The reads after the saves and after the
 * discard go through a store with a keychain object of its own, so they show what the keyring
 * holds and not what the saving store might remember.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VeskKit/control_plane/session_store/KeychainSessionStore.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "tests/platform/keychain/TestKeyring.hpp"
#include "tests/support/TemporaryDirectory.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using testing::t0;

// Inside the test keyring's session (ctest runs these through
// with-test-keyring.sh).
class SecretServiceSessionStoreTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp, so the emptying below never runs on a keyring outside the test
    // session.
    if (!testing::insideTestSession()) GTEST_SKIP() << "needs the test keyring's session";
    testing::emptyKeyring();
  }

  KeychainSessionStore storeOnNewConnection() const {
    // The lock file path comes from the fixture's directory, so the stores of one test share the
    // lock file but no keychain object.
    return KeychainSessionStore(std::string(KeychainSessionStore::defaultService),
                                std::string(KeychainSessionStore::defaultAccount), std::nullopt,
                                std::make_shared<platform::SecretServiceKeychain>(dir.path() / "keychain.lock"));
  }

  testing::TemporaryDirectory dir;
};

TEST_F(SecretServiceSessionStoreTests, TheSessionIsKeptInTheKeyringWithItsTokensOnlyInTheSecret) {
  const SessionSecrets first{"eyJ.first-access-token", "first-refresh-token", t0, t0.addingTimeInterval(86400),
                             "user-1", "device-1"};
  const SessionSecrets second{"eyJ.second-access-token", "second-refresh-token", t0.addingTimeInterval(900),
                              t0.addingTimeInterval(2 * 86400), "user-1", "device-1"};
  KeychainSessionStore store = storeOnNewConnection();
  EXPECT_EQ(store.storedSession(), StoredSession::absent());

  store.save(first);
  store.save(second);
  // Another connection, as another process would have, reads it.
  EXPECT_EQ(storeOnNewConnection().load(), second);

  const auto items = testing::keyringItems();
  // One item after two saves: the second replaced the first instead of landing beside it.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NE(items[0].secret.find(second.refreshToken), std::string::npos);
  for (const auto& [name, value] : items[0].attributes) {
    // The replaced session's tokens are looked for too, so a leftover of the first save would
    // show.
    for (const std::string& token : {first.jwt, first.refreshToken, second.jwt, second.refreshToken}) {
      EXPECT_EQ(value.find(token), std::string::npos) << name;
    }
  }
  EXPECT_EQ(items[0].label.find("token"), std::string::npos);

  EXPECT_TRUE(store.discard());
  EXPECT_EQ(storeOnNewConnection().storedSession(), StoredSession::absent());
  EXPECT_TRUE(testing::keyringItems().empty());
}

}  // namespace
}  // namespace vesk
