#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/pipeline/KeychainKeyProvider.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStorageTier.hpp"
#include "platform/keychain/FileKeychain.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

using KeyError = KeychainDeviceKey::KeyError;
using Operation = testing::InMemoryKeychain::Operation;
using platform::Keychain;

class KeychainDeviceKeyTests : public ::testing::Test {
 protected:
  // The public key the keychain itself holds for the device key.
  std::optional<std::array<std::uint8_t, 33>> storedPublicKey() {
    auto stored = keychain->copyKey(
        platform::KeychainQuery::key(platform::bytes(DeviceIdentity::keychainTag), DeviceIdentity::keychainAccessGroup()));
    if (!stored.key) return std::nullopt;
    return stored.key->publicKey().compressedRepresentation();
  }
  static platform::Bytes compressed(const std::optional<std::array<std::uint8_t, 33>>& point) {
    return point ? platform::Bytes(point->begin(), point->end()) : platform::Bytes{};
  }

  std::shared_ptr<testing::InMemoryKeychain> keychain = std::make_shared<testing::InMemoryKeychain>();
  KeychainDeviceKey key = DeviceIdentity::secureEnclaveKey(keychain);
};

TEST_F(KeychainDeviceKeyTests, TheKeyIsMadeOnceFoundAgainAndSignsWhatItsPublicKeyVerifies) {
  EXPECT_FALSE(key.exists());
  key.createIfNeeded();
  EXPECT_TRUE(key.exists());
  const auto publicKey = key.publicKey();
  ASSERT_EQ(publicKey.size(), 33u);
  EXPECT_TRUE(publicKey[0] == 0x02 || publicKey[0] == 0x03);

  key.createIfNeeded();
  EXPECT_EQ(keychain->callCount(Operation::generateKey), 1);
  EXPECT_EQ(key.publicKey(), publicKey);
  EXPECT_EQ(compressed(storedPublicKey()), publicKey);

  const auto message = platform::bytes("vesk-dpop-v1\nGET\n/v1/me");
  const auto signature = key.sign(message);
  EXPECT_LE(signature.size(), 72u);
  EXPECT_EQ(signature[0], 0x30);
  EXPECT_TRUE(platform::P256PublicKey::fromCompressed(publicKey)->isValidSignature(signature, message));

  const KeychainDeviceKey copy = key;
  EXPECT_EQ(copy.publicKey(), publicKey) << "a copy addresses the same key item";
  const auto stored = keychain->storedQuery(platform::KeychainQuery::key(key.tag(), key.accessGroup()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->accessible, platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
  EXPECT_EQ(stored->accessGroup, "K3PQ8W2ZRN.app.vesk");
}

TEST_F(KeychainDeviceKeyTests, AMissingKeyIsNotProvisionedExceptToCreateAndExists) {
  EXPECT_THROW(
      try { key.publicKey(); } catch (const KeyError& e) {
        EXPECT_EQ(e, KeyError::notProvisioned());
        throw;
      },
      KeyError);
  EXPECT_THROW(
      try { key.sign(platform::bytes("x")); } catch (const KeyError& e) {
        EXPECT_EQ(e, KeyError::notProvisioned());
        throw;
      },
      KeyError);
  EXPECT_FALSE(key.exists());
  EXPECT_NO_THROW(key.deleteKey());
  EXPECT_EQ(keychain->callCount(Operation::generateKey), 0);
}

TEST_F(KeychainDeviceKeyTests, DeletingLetsTheNextCreateMakeANewKey) {
  key.createIfNeeded();
  const auto first = key.publicKey();
  key.deleteKey();
  EXPECT_FALSE(key.exists());
  key.createIfNeeded();
  EXPECT_NE(key.publicKey(), first);
}

// A lookup that fails for any reason but "no such item" must not make a key:
// a new key would replace the one the control plane knows, and the device
// would lose its session.
TEST_F(KeychainDeviceKeyTests, AFailedLookupMakesNoNewKey) {
  key.createIfNeeded();
  const auto original = storedPublicKey();
  for (const auto status : {Keychain::ioFailure, Keychain::badParameter, Keychain::invalidReference, -25308}) {
    keychain->injectStatus(Operation::copyKey, status, 1);
    try {
      key.createIfNeeded();
      ADD_FAILURE() << "no error for status " << status;
    } catch (const KeyError& e) {
      EXPECT_EQ(e, KeyError::notProvisioned()) << status;
    }
  }
  keychain->answerNotData(Operation::copyKey);
  EXPECT_THROW(key.createIfNeeded(), KeyError) << "a success without a key is no key, and no reason to make one";
  keychain->clearInjections();

  EXPECT_EQ(keychain->callCount(Operation::generateKey), 1);
  EXPECT_EQ(storedPublicKey(), original);
}

TEST_F(KeychainDeviceKeyTests, AKeyStoredByAnotherCallerMeanwhileIsTheKey) {
  auto other = DeviceIdentity::secureEnclaveKey(keychain);
  other.createIfNeeded();
  const auto winner = other.publicKey();
  // This caller's lookup ran before the other stored its key.
  keychain->injectStatus(Operation::copyKey, Keychain::itemNotFound, 1);
  key.createIfNeeded();
  EXPECT_EQ(key.publicKey(), winner);
  EXPECT_EQ(keychain->itemCount(), 1u);
}

TEST_F(KeychainDeviceKeyTests, KeychainFailuresBecomeTheirErrors) {
  keychain->injectStatus(Operation::generateKey, Keychain::ioFailure);
  try {
    key.createIfNeeded();
    ADD_FAILURE();
  } catch (const KeyError& e) {
    EXPECT_EQ(e, KeyError::generationFailed("I/O failure (-36)"));
    EXPECT_STREQ(e.what(), "generationFailed(\"I/O failure (-36)\")");
  }
  keychain->clearInjections();
  keychain->answerNotData(Operation::generateKey);
  try {
    key.createIfNeeded();
    ADD_FAILURE();
  } catch (const KeyError& e) {
    EXPECT_EQ(e, KeyError::generationFailed("unknown"));
  }
  keychain->clearInjections();

  keychain->injectStatus(Operation::remove, Keychain::ioFailure);
  try {
    key.deleteKey();
    ADD_FAILURE();
  } catch (const KeyError& e) {
    EXPECT_EQ(e, KeyError::deletionFailed(-36));
    EXPECT_STREQ(e.what(), "deletionFailed(-36)");
  }
}

TEST_F(KeychainDeviceKeyTests, ErrorDescriptions) {
  const std::vector<std::pair<KeyError, std::string>> cases = {
      {KeyError::accessControlFailed(-50), "accessControlFailed(-50)"},
      {KeyError::signingFailed("bad \"key\""), "signingFailed(\"bad \\\"key\\\"\")"},
      {KeyError::notProvisioned(), "notProvisioned"},
      {KeyError::publicKeyUnavailable(), "publicKeyUnavailable"},
      {KeyError::publicKeyMalformed(), "publicKeyMalformed"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.what(), text);
  EXPECT_NE(KeyError::deletionFailed(-36), KeyError::deletionFailed(-50));
}

TEST_F(KeychainDeviceKeyTests, TheProviderHandsOutTheMadeKeyAndTellsItsTierAsUnknown) {
  const KeychainKeyProvider provider(keychain);
  EXPECT_EQ(provider.storageTier(), DeviceStorageTier::unknown);
  const auto deviceKey = provider.deviceKey();
  EXPECT_TRUE(deviceKey->exists());
  EXPECT_EQ(deviceKey->publicKey(), compressed(storedPublicKey()));
  EXPECT_EQ(provider.deviceKey()->publicKey(), deviceKey->publicKey());

  keychain->injectStatus(Operation::copyKey, Keychain::ioFailure);
  EXPECT_THROW(provider.deviceKey(), KeyError);
}

// Callers on several threads of several parts of the app asking for the key
// at first use all get the one key.
TEST(KeychainDeviceKeyFilesTests, ConcurrentFirstCallsAgreeOnOneKey) {
  testing::TemporaryDirectory dir;
  const auto keychain = std::make_shared<platform::FileKeychain>(dir.path() / "keychain");
  constexpr int threads = 6;
  std::latch start(threads);
  std::vector<platform::Bytes> publicKeys(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      const KeychainKeyProvider provider(keychain);
      start.arrive_and_wait();
      publicKeys[i] = provider.deviceKey()->publicKey();
    });
  }
  for (auto& worker : workers) worker.join();
  for (const auto& publicKey : publicKeys) EXPECT_EQ(publicKey, publicKeys.front());
  EXPECT_EQ(DeviceIdentity::secureEnclaveKey(keychain).publicKey(), publicKeys.front());
}

}  // namespace
}  // namespace vesk
