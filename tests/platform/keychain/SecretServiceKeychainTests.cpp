#include "platform/keychain/SecretServiceKeychain.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/platform/keychain/TestKeyring.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

// GLib is not built for ThreadSanitizer, which then reports its own
// cancellation wake-ups as races: the tests that reach GLib outside the test
// keyring's session stay out of that build.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESK_THREAD_SANITIZER 1
#endif
#endif

namespace vesk::platform {
namespace {

#ifdef VESK_THREAD_SANITIZER
constexpr bool underThreadSanitizer = true;
#else
constexpr bool underThreadSanitizer = false;
#endif

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

// Inside the test keyring's session (ctest runs these through
// with-test-keyring.sh).
class SecretServiceKeychainTests : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::insideTestSession()) GTEST_SKIP() << "needs the test keyring's session";
    testing::emptyKeyring();
  }

  TemporaryDirectory dir;
  SecretServiceKeychain keychain{dir.path() / "keychain.lock"};
};

TEST_F(SecretServiceKeychainTests, AttributesHoldTheAddressAndNeverTheSecret) {
  const std::string secret = R"({"jwt":"eyJ.secret-token","refresh_token":"rt-secret"})";
  ASSERT_EQ(keychain.add(KeychainQuery::genericPassword("app.vesk.session.v1", "control-plane", ""), asBytes(secret),
                         KeychainReturn::nothing)
                .status,
            Keychain::success);
  ASSERT_EQ(keychain.generateKey(KeychainQuery::key(bytes("app.vesk.devicekey.v1"), "K3PQ8W2ZRN.app.vesk")).status,
            Keychain::success);

  EXPECT_TRUE(SecretServiceKeychain::sessionAnswers());

  const auto items = testing::keyringItems();
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    for (const auto& [name, value] : item.attributes) {
      EXPECT_EQ(value.find("secret"), std::string::npos) << name;
      EXPECT_LT(value.size(), 80u) << name << ": an attribute is an address, never a key or a token";
    }
    EXPECT_EQ(item.label.find("secret"), std::string::npos);
    EXPECT_EQ(item.attributes.at("xdg:schema"), SecretServiceKeychain::schemaName);
    EXPECT_EQ(item.attributes.at("ref").size(), 32u);
    if (item.attributes.at("class") == "generic-password") {
      EXPECT_EQ(item.secret, secret);
      EXPECT_EQ(item.attributes.at("service"), "app.vesk.session.v1");
      EXPECT_EQ(item.attributes.at("account"), "control-plane");
      EXPECT_EQ(item.attributes.at("has-group"), "yes");
      EXPECT_EQ(item.attributes.at("group"), "");
    } else {
      EXPECT_EQ(item.attributes.at("tag"), "6170702e7665736b2e6465766963656b65792e7631");
      EXPECT_EQ(item.attributes.at("group"), "K3PQ8W2ZRN.app.vesk");
      EXPECT_TRUE(KeychainKey::fromStoredKey(bytes(item.secret))) << "the private key is the item's secret";
    }
  }
}

// Inside a session whose Secret Service has no keyring, hence no default
// collection (ctest runs these through with-test-keyring.sh --no-keyring).
// Its searches would answer "nothing", which must never read as a missing
// item: a caller would make a new key or session over the real one.
TEST(SecretServiceWithoutKeyring, EveryCallIsAnIOFailureNeverAMissingItem) {
  if (!testing::insideTestSession()) GTEST_SKIP() << "needs a session without a keyring";
  TemporaryDirectory dir;
  SecretServiceKeychain keychain(dir.path() / "keychain.lock");
  const auto password = KeychainQuery::genericPassword("svc", "acct");
  const auto key = KeychainQuery::key(bytes("tag"));
  EXPECT_EQ(keychain.copyMatching(password, KeychainReturn::data).status, Keychain::ioFailure);
  EXPECT_EQ(keychain.add(password, asBytes("x"), KeychainReturn::nothing).status, Keychain::ioFailure);
  EXPECT_EQ(keychain.update(password, asBytes("x")), Keychain::ioFailure);
  EXPECT_EQ(keychain.remove(password), Keychain::ioFailure);
  EXPECT_EQ(keychain.copyKey(key).status, Keychain::ioFailure);
  EXPECT_EQ(keychain.generateKey(key).status, Keychain::ioFailure);
  EXPECT_FALSE(SecretServiceKeychain::sessionAnswers()) << "auto would pick files here";
}

// No session bus to be found: nothing is started, every call fails at once.
TEST(SessionBusTests, WithoutASessionBusCallsFailAndAutoWouldPickFiles) {
  if (underThreadSanitizer) GTEST_SKIP() << "GLib is not instrumented for ThreadSanitizer";
  TemporaryDirectory dir;
  const ScopedEnvironment environment{{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                      {"XDG_RUNTIME_DIR", dir.path().string()}};
  EXPECT_FALSE(SecretServiceKeychain::sessionAnswers());
  SecretServiceKeychain keychain(dir.path() / "keychain.lock");
  EXPECT_EQ(keychain.copyMatching(KeychainQuery::genericPassword("s", "a"), KeychainReturn::data).status,
            Keychain::ioFailure);
}

// A bus that takes the connection and never answers, as a hung daemon does:
// calls give up at the timeout instead of blocking for close to a minute.
TEST(SessionBusTests, AHungBusFailsTheCallAtTheTimeout) {
  if (underThreadSanitizer) GTEST_SKIP() << "GLib is not instrumented for ThreadSanitizer";
  TemporaryDirectory dir;
  const auto socketPath = dir.path() / "bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::copy_n(socketPath.c_str(), socketPath.string().size(), address.sun_path);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  const ScopedEnvironment environment{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath.string()}};

  constexpr std::chrono::milliseconds timeout{200};
  EXPECT_FALSE(SecretServiceKeychain::sessionAnswers(timeout));
  SecretServiceKeychain keychain(dir.path() / "keychain.lock", timeout);
  EXPECT_EQ(keychain.copyMatching(KeychainQuery::genericPassword("s", "a"), KeychainReturn::data).status,
            Keychain::ioFailure);
  EXPECT_EQ(keychain.add(KeychainQuery::genericPassword("s", "a"), asBytes("x"), KeychainReturn::nothing).status,
            Keychain::ioFailure);
  ::close(listener);
}

}  // namespace
}  // namespace vesk::platform
