#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/pipeline/KeychainKeyProvider.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStorageTier.hpp"
#include "platform/keychain/FileKeychain.hpp"
#include "tests/support/ForwardingKeychain.hpp"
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

  // Whether `signature` over `message` is by the key whose compressed
  // public key this is.
  static bool signedBy(const platform::Bytes& publicKey, const platform::Bytes& signature,
                       const platform::Bytes& message) {
    const auto point = platform::P256PublicKey::fromCompressed(publicKey);
    return point && point->isValidSignature(signature, message);
  }
  int reads() const { return keychain->callCount(Operation::copyKey); }

  std::shared_ptr<testing::InMemoryKeychain> keychain = std::make_shared<testing::InMemoryKeychain>();
  KeychainDeviceKey key = DeviceIdentity::secureEnclaveKey(keychain);
  const platform::Bytes message = platform::bytes("vesk-dpop-v1\nPOST\napi.vesk.example\n/v1/vpn/connect");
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

// The key is read once; later signatures and public keys, by this key value
// or any other of the same item, use what was read.
TEST_F(KeychainDeviceKeyTests, TheKeyIsReadOnceAndKeptForEveryKeyValueOfTheItem) {
  key.createIfNeeded();
  const auto publicKey = key.publicKey();
  const int readsAfterCreate = reads();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(signedBy(publicKey, key.sign(message), message));
  const auto other = DeviceIdentity::secureEnclaveKey(keychain);
  EXPECT_TRUE(signedBy(publicKey, other.sign(message), message));
  EXPECT_EQ(other.publicKey(), publicKey);
  EXPECT_EQ(reads(), readsAfterCreate);

  // The same address in another keychain is another item.
  const auto otherKeychain = std::make_shared<testing::InMemoryKeychain>();
  const auto elsewhere = DeviceIdentity::secureEnclaveKey(otherKeychain);
  elsewhere.createIfNeeded();
  EXPECT_NE(elsewhere.publicKey(), publicKey) << "another keychain's item is another key";
}

// Deleting or making the key anew through any key value of the item is seen
// by all of them at their next signature.
TEST_F(KeychainDeviceKeyTests, ADeletedOrNewKeyIsSeenByEveryKeyValueOfTheItem) {
  const KeychainKeyProvider provider(keychain);
  const auto held = provider.deviceKey();
  const auto first = held->publicKey();
  EXPECT_TRUE(signedBy(first, held->sign(message), message));

  key.deleteKey();
  const int readsBefore = reads();
  for (int i = 0; i < 2; ++i) {
    try {
      held->sign(message);
      ADD_FAILURE() << "signed with a deleted key";
    } catch (const KeyError& e) {
      EXPECT_EQ(e, KeyError::notProvisioned());
    }
  }
  EXPECT_EQ(reads(), readsBefore + 2) << "a missing key is looked for again at each signature";
  EXPECT_THROW(held->publicKey(), KeyError);

  key.createIfNeeded();
  const auto second = key.publicKey();
  ASSERT_NE(second, first);
  EXPECT_EQ(held->publicKey(), second);
  EXPECT_TRUE(signedBy(second, held->sign(message), message));
  EXPECT_EQ(provider.deviceKey()->publicKey(), second);
}

// Another process (here: another keychain object on the same folder) may
// replace the item. The kept key goes on signing until the next
// createIfNeeded() or exists(), which read the item once and keep the new
// key; a passing failure of that read neither drops the kept key nor makes
// one.
TEST(KeychainDeviceKeyFilesTests, AnItemReplacedElsewhereIsKeptAfterTheNextLookup) {
  testing::TemporaryDirectory dir;
  const auto ours = std::make_shared<platform::FileKeychain>(dir.path() / "keychain");
  const auto theirs = std::make_shared<platform::FileKeychain>(dir.path() / "keychain");
  const KeychainKeyProvider provider(ours);
  const auto held = provider.deviceKey();
  const auto first = held->publicKey();
  const auto message = platform::bytes("m");

  auto replacer = DeviceIdentity::secureEnclaveKey(theirs);
  replacer.deleteKey();
  replacer.createIfNeeded();
  const auto second = replacer.publicKey();
  ASSERT_NE(second, first);
  EXPECT_EQ(held->publicKey(), first) << "nothing has asked the keychain yet";

  EXPECT_EQ(provider.deviceKey()->publicKey(), second);
  EXPECT_EQ(held->publicKey(), second);
  EXPECT_TRUE(platform::P256PublicKey::fromCompressed(second)->isValidSignature(held->sign(message), message));

  replacer.deleteKey();
  EXPECT_FALSE(held->exists());
  EXPECT_THROW(held->sign(message), KeyError);
}

TEST_F(KeychainDeviceKeyTests, AFailedReadKeepsTheKeptKey) {
  key.createIfNeeded();
  const auto publicKey = key.publicKey();
  keychain->injectStatus(Operation::copyKey, Keychain::ioFailure, 2);
  EXPECT_FALSE(key.exists());
  EXPECT_THROW(key.createIfNeeded(), KeyError);
  EXPECT_TRUE(signedBy(publicKey, key.sign(message), message));
  EXPECT_EQ(keychain->callCount(Operation::generateKey), 1);
}

// A keychain that runs a step inside a key read, after the item was read and
// before the answer reaches the caller.
class SteppedKeychain final : public testing::ForwardingKeychain {
 public:
  using ForwardingKeychain::ForwardingKeychain;
  std::function<void()> duringRead;

  platform::KeychainKeyResult copyKey(const platform::KeychainQuery& query) override {
    auto result = inner().copyKey(query);
    if (auto step = std::exchange(duringRead, nullptr)) step();
    return result;
  }
};

// A read that overlaps a deletion answers with what it read, but must not
// keep it: the deleted key would sign on for every later call.
TEST_F(KeychainDeviceKeyTests, AReadOverlappingADeletionKeepsNothing) {
  const auto stepped = std::make_shared<SteppedKeychain>(keychain);
  const auto reader = DeviceIdentity::secureEnclaveKey(stepped);
  const auto deleter = DeviceIdentity::secureEnclaveKey(stepped);
  keychain->generateKey(platform::KeychainQuery::key(key.tag(), key.accessGroup()));
  stepped->duringRead = [&] { deleter.deleteKey(); };
  EXPECT_NO_THROW(reader.sign(message));
  EXPECT_THROW(reader.sign(message), KeyError) << "the key read before the deletion was kept";
}

// Signatures on many threads, while the key is deleted and made anew: every
// signature is by one of the two keys, and once the new key is made every
// signature is by it.
TEST(KeychainDeviceKeyFilesTests, ConcurrentSignaturesWhileTheKeyIsMadeAnew) {
  testing::TemporaryDirectory dir;
  const auto keychain = std::make_shared<platform::FileKeychain>(dir.path() / "keychain");
  const KeychainKeyProvider provider(keychain);
  const auto held = provider.deviceKey();
  const auto first = held->publicKey();
  const auto message = platform::bytes("vesk-dpop-v1");
  constexpr int threads = 4;
  constexpr int rounds = 20;
  std::latch start(threads + 1);
  std::latch renewed(1);
  std::vector<std::vector<platform::Bytes>> before(threads), after(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int r = 0; r < rounds; ++r) {
        try {
          before[i].push_back(held->sign(message));
        } catch (const KeyError&) {
          // Between the deletion and the new key.
        }
      }
      renewed.wait();
      for (int r = 0; r < rounds; ++r) after[i].push_back(held->sign(message));
    });
  }
  start.arrive_and_wait();
  const auto renewer = DeviceIdentity::secureEnclaveKey(keychain);
  renewer.deleteKey();
  renewer.createIfNeeded();
  const auto second = renewer.publicKey();
  renewed.count_down();
  for (auto& worker : workers) worker.join();

  const auto firstKey = platform::P256PublicKey::fromCompressed(first);
  const auto secondKey = platform::P256PublicKey::fromCompressed(second);
  for (int i = 0; i < threads; ++i) {
    for (const auto& signature : before[i]) {
      EXPECT_TRUE(firstKey->isValidSignature(signature, message) || secondKey->isValidSignature(signature, message));
    }
    ASSERT_EQ(after[i].size(), static_cast<std::size_t>(rounds));
    for (const auto& signature : after[i]) EXPECT_TRUE(secondKey->isValidSignature(signature, message));
  }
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
