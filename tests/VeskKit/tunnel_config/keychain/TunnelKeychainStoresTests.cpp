// The tunnel configuration store, the two device-key stores and the wipe on
// the in-memory keychain, whose statuses the tests inject.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VeskKit/tunnel_config/keychain/LiveTunnelSecretsWipe.hpp"
#include "VeskKit/tunnel_config/keychain/RealityDeviceKeyStore.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelConfigKeychain.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"
#include "platform/core/JSON.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/X25519.hpp"
#include "tests/support/ForwardingKeychain.hpp"
#include "tests/VeskKit/tunnel_config/keychain/TunnelKeychainFixture.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/TunnelSecrets.hpp"

namespace vesk {
namespace {

using platform::Keychain;
using platform::KeychainQuery;
using platform::KeychainReturn;
using testing::InMemoryKeychain;
using Operation = InMemoryKeychain::Operation;
using ConfigError = TunnelConfigKeychain::StoreError;
using KeyError = TunnelDeviceKeyStore::StoreError;

constexpr platform::KeychainStatus ioFailure = Keychain::ioFailure;

std::string text(platform::ByteView bytes) { return platform::string(bytes); }

// Runs `call` and gives the error it throws of type E; fails the test when
// it throws nothing.
template <class E>
std::optional<E> failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const E& error) {
    return error;
  }
  ADD_FAILURE() << "nothing thrown";
  return std::nullopt;
}

// RFC 7748, section 6.1: Alice's key pair.
const platform::Bytes alicePrivate = [] {
  const char* hex = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
  platform::Bytes out;
  for (int i = 0; i < 64; i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return out;
}();
constexpr const char* alicePublicHex = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";

class TunnelKeychainStores : public ::testing::Test {
 protected:
  std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
  TunnelConfigKeychain configuration{std::string(TunnelConfigKeychain::defaultService),
                                     std::string(TunnelConfigKeychain::defaultAccount), std::nullopt,
                                     TunnelConfigKeychain::dataProtectionKeychainDefault, keychain};
  TunnelDeviceKeyStore keys{std::string(TunnelDeviceKeyStore::defaultService),
                            std::string(TunnelDeviceKeyStore::defaultAccount), std::nullopt, true, keychain};
  RealityDeviceKeyStore reality{std::string(RealityDeviceKeyStore::defaultService),
                                std::string(TunnelDeviceKeyStore::defaultAccount), std::nullopt, true, keychain};

  std::optional<std::string> storedData(const KeychainQuery& query) {
    const auto found = keychain->copyMatching(query, KeychainReturn::data);
    if (found.status != Keychain::success || !found.value) return std::nullopt;
    return text(found.value->view());
  }
  void store(const KeychainQuery& query, const platform::Bytes& data) {
    ASSERT_EQ(keychain->add(query, data, KeychainReturn::nothing).status, Keychain::success);
  }
};

// The configuration store.

TEST_F(TunnelKeychainStores, TheFirstSaveAddsTheItemAndLaterSavesUpdateIt) {
  const platform::Bytes first = configuration.save(testing::sampleBlob("fra-01"));
  EXPECT_EQ(keychain->callCount(Operation::add), 1);
  EXPECT_EQ(configuration.currentReference(), first) << "the add's reference is the item's";

  const platform::Bytes second = configuration.save(testing::sampleBlob("ams-02"));
  EXPECT_EQ(second, first) << "the same item, updated in place";
  EXPECT_EQ(keychain->callCount(Operation::add), 1);
  EXPECT_EQ(keychain->itemCount(), 1u);

  const auto resolved = configuration.resolve(second);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(text(resolved->view()), testing::storedForm(testing::sampleBlob("ams-02")));
  EXPECT_EQ(VeskJSON::decoder().decode<TunnelConfigBlob>(text(resolved->view())), testing::sampleBlob("ams-02"));
}

TEST_F(TunnelKeychainStores, ItemsLiveAtTheirAddressesOnThisDeviceOnly) {
  const TunnelConfigKeychain grouped("app.vesk.tunnelconfig.v1", "active", "K3PQ8W2ZRN.app.vesk", false, keychain);
  grouped.save(testing::sampleBlob());
  keys.loadOrCreate();
  reality.loadOrCreate();

  const auto recorded = keychain->storedQuery(grouped.baseQuery());
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->service, "app.vesk.tunnelconfig.v1");
  EXPECT_EQ(recorded->account, "active");
  EXPECT_EQ(recorded->accessGroup, "K3PQ8W2ZRN.app.vesk");
  EXPECT_EQ(recorded->accessible, platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
  for (const auto& [service, account] : std::vector<std::pair<std::string, std::string>>{
           {"app.vesk.wgkey.v1", "active"}, {"app.vesk.realitykey.v1", "active"}}) {
    const auto key = keychain->storedQuery(KeychainQuery::genericPassword(service, account));
    ASSERT_TRUE(key) << service;
    EXPECT_EQ(key->accessible, platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
  }
  configuration.save(testing::sampleBlob());
  EXPECT_EQ(keychain->itemCount(), 4u) << "the default group's item is another item";
}

TEST_F(TunnelKeychainStores, SaveFailures) {
  struct Case {
    const char* name;
    std::function<void(InMemoryKeychain&)> arrange;
    ConfigError expected;
  };
  const std::vector<Case> cases = {
      {"the update fails", [](InMemoryKeychain& k) { k.injectStatus(Operation::update, ioFailure); },
       ConfigError::writeFailed(ioFailure)},
      {"the add fails", [](InMemoryKeychain& k) { k.injectStatus(Operation::add, -34); }, ConfigError::writeFailed(-34)},
      {"the add gives no reference", [](InMemoryKeychain& k) { k.answerNotData(Operation::add); },
       ConfigError::referenceNotReturned()},
      {"the duplicate vanished before the second update",
       [](InMemoryKeychain& k) { k.injectStatus(Operation::add, Keychain::duplicateItem, 1); },
       ConfigError::writeFailed(Keychain::itemNotFound)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keychain = std::make_shared<InMemoryKeychain>();
    c.arrange(*keychain);
    const TunnelConfigKeychain store("s", "a", std::nullopt, true, keychain);
    EXPECT_EQ(failure<ConfigError>([&] { store.save(testing::sampleBlob()); }), c.expected);
  }
}

TEST_F(TunnelKeychainStores, AnUpdatedItemWhoseReferenceCannotBeReadFailsTheSave) {
  configuration.save(testing::sampleBlob());
  keychain->injectStatus(Operation::copyMatching, ioFailure);
  EXPECT_EQ(failure<ConfigError>([&] { configuration.save(testing::sampleBlob("ams-02")); }),
            ConfigError::readFailed(ioFailure));
  keychain->clearInjections();
  keychain->answerNotData(Operation::copyMatching);
  EXPECT_EQ(failure<ConfigError>([&] { configuration.save(testing::sampleBlob("ams-02")); }),
            ConfigError::referenceNotReturned());
}

TEST_F(TunnelKeychainStores, AnItemAddedByAnotherWriterMeanwhileIsUpdated) {
  // The other writer's item is there, but this writer's update came first.
  const platform::Bytes theirs = configuration.save(testing::sampleBlob("ams-02"));
  keychain->injectStatus(Operation::update, Keychain::itemNotFound, 1);

  EXPECT_EQ(configuration.save(testing::sampleBlob("fra-01")), theirs);
  EXPECT_EQ(keychain->callCount(Operation::add), 2);
  EXPECT_EQ(keychain->itemCount(), 1u);
  EXPECT_EQ(text(configuration.resolve(theirs)->view()), testing::storedForm(testing::sampleBlob("fra-01")));
}

TEST_F(TunnelKeychainStores, ABlobThatCannotBeWrittenLeavesTheStoredOne) {
  const platform::Bytes reference = configuration.save(testing::sampleBlob());
  const int updates = keychain->callCount(Operation::update);
  TunnelConfigBlob unwritable = testing::sampleBlob("ams-02");
  unwritable.connect.expiresAt = Date::fromUnixSeconds(1e13);  // past the year 9999

  EXPECT_THROW(configuration.save(unwritable), platform::json::EncodingError);
  EXPECT_EQ(keychain->callCount(Operation::update), updates) << "nothing written";
  EXPECT_EQ(text(configuration.resolve(reference)->view()), testing::storedForm(testing::sampleBlob()));
}

TEST_F(TunnelKeychainStores, CurrentReferenceNeedsAnItem) {
  EXPECT_EQ(failure<ConfigError>([&] { configuration.currentReference(); }),
            ConfigError::readFailed(Keychain::itemNotFound));
}

TEST_F(TunnelKeychainStores, ResolveFindsTheItemByItsReferenceAlone) {
  const platform::Bytes reference = configuration.save(testing::sampleBlob());
  // Another store value, of another address: the reference alone selects.
  const TunnelConfigKeychain elsewhere("other.service", "other", "group", false, keychain);
  ASSERT_TRUE(elsewhere.resolve(reference));
  EXPECT_EQ(text(elsewhere.resolve(reference)->view()), testing::storedForm(testing::sampleBlob()));

  configuration.deleteItem();
  EXPECT_EQ(configuration.resolve(reference), std::nullopt) << "a deleted item";
  EXPECT_EQ(configuration.resolve(platform::bytes("not a reference")), std::nullopt) << "an invalid reference";
  EXPECT_EQ(configuration.resolve({}), std::nullopt) << "no bytes";

  const platform::Bytes again = configuration.save(testing::sampleBlob());
  EXPECT_NE(again, reference) << "a new item never takes an old item's reference";
  keychain->answerNotData(Operation::copyByReference);
  EXPECT_EQ(failure<ConfigError>([&] { configuration.resolve(again); }), ConfigError::itemWasNotData());
  keychain->clearInjections();
  keychain->injectStatus(Operation::copyByReference, ioFailure);
  EXPECT_EQ(failure<ConfigError>([&] { configuration.resolve(again); }), ConfigError::readFailed(ioFailure));
}

TEST_F(TunnelKeychainStores, DeletingTheConfiguration) {
  EXPECT_NO_THROW(configuration.deleteItem()) << "nothing stored";
  configuration.save(testing::sampleBlob());
  keychain->injectStatus(Operation::remove, ioFailure, 1);
  EXPECT_EQ(failure<ConfigError>([&] { configuration.deleteItem(); }), ConfigError::deleteFailed(ioFailure));
  EXPECT_EQ(keychain->itemCount(), 1u);
  configuration.deleteItem();
  EXPECT_EQ(keychain->itemCount(), 0u);
}

TEST(TunnelKeychainStoreErrors, DescribeThemselvesWithTheirStatus) {
  EXPECT_STREQ(ConfigError::writeFailed(-25299).what(), "writeFailed(-25299)");
  EXPECT_STREQ(ConfigError::referenceNotReturned().what(), "referenceNotReturned");
  EXPECT_STREQ(KeyError::readFailed(-36).what(), "readFailed(-36)");
  EXPECT_STREQ(KeyError::storedKeyMalformed(31).what(), "storedKeyMalformed(bytes: 31)");
  EXPECT_NE(ConfigError::readFailed(-36), ConfigError::writeFailed(-36));
  EXPECT_NE(KeyError::readFailed(31), KeyError::storedKeyMalformed(31));
  EXPECT_EQ(KeyError::storedKeyMalformed(31).bytes(), 31);
  EXPECT_EQ(KeyError::storedKeyMalformed(31).status(), std::nullopt);
}

// The device-key stores.

TEST_F(TunnelKeychainStores, TheKeyIsMadeOnceAndKeptUntilDeleted) {
  const TunnelDeviceKeyPair made = keys.loadOrCreate();
  ASSERT_EQ(made.privateKey.size(), 32u);
  ASSERT_EQ(made.publicKey.size(), 32u);
  const auto publicKey = platform::X25519PrivateKey::fromRaw(made.privateKey.view())->publicKey();
  EXPECT_EQ(made.publicKey, platform::Bytes(publicKey.begin(), publicKey.end()));
  EXPECT_EQ(storedData(keys.baseQuery()), text(made.privateKey.view())) << "the item holds the raw private key";

  EXPECT_EQ(keys.loadOrCreate(), made);
  EXPECT_EQ(keychain->callCount(Operation::add), 1);

  keys.deleteItem();
  const TunnelDeviceKeyPair remade = keys.loadOrCreate();
  EXPECT_NE(remade, made);
  EXPECT_NE(remade.publicKey, made.publicKey);
}

TEST_F(TunnelKeychainStores, AStoredKeyIsReadAsItsPair) {
  store(keys.baseQuery(), alicePrivate);
  const TunnelDeviceKeyPair pair = keys.loadOrCreate();
  EXPECT_EQ(platform::hexString(pair.publicKey), alicePublicHex);
  EXPECT_TRUE(pair.privateKey == platform::SecureBytes(alicePrivate));
  EXPECT_EQ(keychain->callCount(Operation::add), 1) << "the test's own add only";
}

TEST_F(TunnelKeychainStores, AStoredKeyOfAnotherLengthIsReportedAndLeftAsItIs) {
  for (const std::size_t length : {0u, 31u, 33u, 64u}) {
    SCOPED_TRACE(length);
    keychain = std::make_shared<InMemoryKeychain>();
    const TunnelDeviceKeyStore store("app.vesk.wgkey.v1", "active", std::nullopt, true, keychain);
    const platform::Bytes stored(length, 0x5a);
    ASSERT_EQ(keychain->add(store.baseQuery(), stored, KeychainReturn::nothing).status, Keychain::success);

    EXPECT_EQ(failure<KeyError>([&] { store.loadOrCreate(); }),
              KeyError::storedKeyMalformed(static_cast<std::int64_t>(length)));
    EXPECT_EQ(storedData(store.baseQuery()), text(stored));
    EXPECT_EQ(keychain->callCount(Operation::add), 1);
    EXPECT_EQ(keychain->callCount(Operation::update), 0);
    EXPECT_EQ(keychain->callCount(Operation::remove), 0);
  }
}

TEST_F(TunnelKeychainStores, LoadOrCreateFailures) {
  struct Case {
    const char* name;
    std::function<void(InMemoryKeychain&)> arrange;
    KeyError expected;
    int adds;
  };
  const std::vector<Case> cases = {
      // A failed read must not replace a key the control plane knows.
      {"the read fails", [](InMemoryKeychain& k) { k.injectStatus(Operation::copyMatching, ioFailure); },
       KeyError::readFailed(ioFailure), 0},
      {"the item holds no bytes",
       [](InMemoryKeychain& k) {
         k.add(KeychainQuery::genericPassword("app.vesk.wgkey.v1", "active"), alicePrivate, KeychainReturn::nothing);
         k.answerNotData(Operation::copyMatching);
       },
       KeyError::itemWasNotData(), 1},
      {"the add fails", [](InMemoryKeychain& k) { k.injectStatus(Operation::add, -34); }, KeyError::writeFailed(-34),
       1},
      {"a duplicate that cannot be read back",
       [](InMemoryKeychain& k) { k.injectStatus(Operation::add, Keychain::duplicateItem); },
       KeyError::writeFailed(Keychain::duplicateItem), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keychain = std::make_shared<InMemoryKeychain>();
    c.arrange(*keychain);
    const TunnelDeviceKeyStore store("app.vesk.wgkey.v1", "active", std::nullopt, true, keychain);
    EXPECT_EQ(failure<KeyError>([&] { store.loadOrCreate(); }), c.expected);
    EXPECT_EQ(keychain->callCount(Operation::add), c.adds);
  }
}

TEST_F(TunnelKeychainStores, AKeyStoredByAnotherCallerMeanwhileWins) {
  // The other caller's key is there, but this caller's read came first.
  store(keys.baseQuery(), alicePrivate);
  keychain->injectStatus(Operation::copyMatching, Keychain::itemNotFound, 1);

  const TunnelDeviceKeyPair pair = keys.loadOrCreate();
  EXPECT_EQ(platform::hexString(pair.publicKey), alicePublicHex);
  EXPECT_EQ(storedData(keys.baseQuery()), text(alicePrivate));
}

TEST_F(TunnelKeychainStores, DeletingAKey) {
  EXPECT_NO_THROW(keys.deleteItem()) << "nothing stored";
  EXPECT_NO_THROW(reality.deleteItem()) << "nothing stored";
  keys.loadOrCreate();
  keychain->injectStatus(Operation::remove, ioFailure, 1);
  EXPECT_EQ(failure<KeyError>([&] { keys.deleteItem(); }), KeyError::writeFailed(ioFailure));
  EXPECT_EQ(keychain->itemCount(), 1u);
}

TEST_F(TunnelKeychainStores, TheRealityKeyIsAKeyOfItsOwn) {
  const TunnelDeviceKeyPair wireGuard = keys.loadOrCreate();
  const TunnelDeviceKeyPair realityKey = reality.loadOrCreate();
  EXPECT_NE(realityKey, wireGuard);
  EXPECT_EQ(reality.store.service(), "app.vesk.realitykey.v1");
  EXPECT_EQ(storedData(KeychainQuery::genericPassword("app.vesk.realitykey.v1", "active")),
            text(realityKey.privateKey.view()));
  reality.deleteItem();
  EXPECT_EQ(keys.loadOrCreate(), wireGuard);
  EXPECT_NE(reality.loadOrCreate(), realityKey);
}

// Two threads in the same call: both pass their first step before either
// goes on, so both see no item and both add.

class MeetingKeychain final : public testing::ForwardingKeychain {
 public:
  MeetingKeychain(std::shared_ptr<Keychain> inner, Operation meetAfter)
      : ForwardingKeychain(std::move(inner)), meetAfter_(meetAfter) {}

  platform::KeychainResult copyMatching(const KeychainQuery& query, KeychainReturn returning) override {
    auto result = ForwardingKeychain::copyMatching(query, returning);
    if (meetAfter_ == Operation::copyMatching) meet();
    return result;
  }
  platform::KeychainStatus update(const KeychainQuery& query, platform::ByteView data) override {
    const auto status = ForwardingKeychain::update(query, data);
    if (meetAfter_ == Operation::update) meet();
    return status;
  }

 private:
  void meet() {
    if (calls_.fetch_add(1) < 2) both_.arrive_and_wait();
  }

  Operation meetAfter_;
  std::atomic<int> calls_{0};
  std::latch both_{2};
};

template <class T>
std::vector<T> inTwoThreads(const std::function<T()>& call) {
  std::vector<T> results(2);
  std::vector<std::thread> threads;
  for (T& result : results) threads.emplace_back([&result, &call] { result = call(); });
  for (std::thread& thread : threads) thread.join();
  return results;
}

TEST_F(TunnelKeychainStores, TwoCallersMakingTheKeyAtOnceGetTheSameKey) {
  const auto meeting = std::make_shared<MeetingKeychain>(keychain, Operation::copyMatching);
  const TunnelDeviceKeyStore store("app.vesk.wgkey.v1", "active", std::nullopt, true, meeting);

  const auto pairs = inTwoThreads<TunnelDeviceKeyPair>([&store] { return store.loadOrCreate(); });
  EXPECT_EQ(pairs[0], pairs[1]);
  EXPECT_EQ(keychain->callCount(Operation::add), 2) << "both added; one found the other's key";
  EXPECT_EQ(storedData(store.baseQuery()), text(pairs[0].privateKey.view()));
}

TEST_F(TunnelKeychainStores, TwoWritersSavingAtOnceShareOneItem) {
  const auto meeting = std::make_shared<MeetingKeychain>(keychain, Operation::update);
  const TunnelConfigKeychain store("app.vesk.tunnelconfig.v1", "active", std::nullopt, true, meeting);

  std::atomic<int> next{0};
  const auto references = inTwoThreads<platform::Bytes>([&store, &next] {
    return store.save(testing::sampleBlob(next.fetch_add(1) == 0 ? "fra-01" : "ams-02"));
  });
  EXPECT_EQ(references[0], references[1]);
  EXPECT_EQ(keychain->itemCount(), 1u);
  EXPECT_EQ(keychain->callCount(Operation::add), 2);
  const std::string stored = text(store.resolve(references[0])->view());
  EXPECT_TRUE(stored == testing::storedForm(testing::sampleBlob("fra-01")) ||
              stored == testing::storedForm(testing::sampleBlob("ams-02")));
}

// The key pair's texts.

TEST(TunnelDeviceKeyPairTests, ShowsThePublicKeyAndNeverThePrivateKey) {
  const auto key = platform::X25519PrivateKey::fromRaw(alicePrivate);
  const auto publicKey = key->publicKey();
  const TunnelDeviceKeyPair pair{platform::SecureBytes(alicePrivate),
                                 platform::Bytes(publicKey.begin(), publicKey.end())};

  const std::string publicText = pair.publicKeyBase64();
  EXPECT_EQ(publicText.size(), 44u);
  EXPECT_EQ(publicText, platform::base64::encode(pair.publicKey));
  EXPECT_EQ(pair.description(), "TunnelDeviceKeyPair(public: " + publicText + ", private: <redacted>)");
  EXPECT_EQ(pair.debugDescription(), pair.description());
  EXPECT_EQ(pair.customMirror(), (platform::Mirror{platform::Mirror::DisplayStyle::structure,
                                                   {{"publicKey", publicText}, {"privateKey", "<redacted>"}}}));
  testing::expectNoSecretIn(testing::renderedTexts(pair), testing::byteSecret("private key", alicePrivate));
}

// The wipe.

// Fails the deletion of the items of the services given.
class RefusingRemoval final : public testing::ForwardingKeychain {
 public:
  RefusingRemoval(std::shared_ptr<Keychain> inner, std::map<std::string, platform::KeychainStatus> refusals)
      : ForwardingKeychain(std::move(inner)), refusals_(std::move(refusals)) {}

  platform::KeychainStatus remove(const KeychainQuery& query) override {
    ++removals;
    const auto it = refusals_.find(query.service);
    return it == refusals_.end() ? ForwardingKeychain::remove(query) : it->second;
  }

  int removals = 0;

 private:
  std::map<std::string, platform::KeychainStatus> refusals_;
};

class TunnelSecretsWipe : public TunnelKeychainStores {
 protected:
  LiveTunnelSecretsWipe wipeOver(const std::shared_ptr<Keychain>& through) {
    return LiveTunnelSecretsWipe(
        TunnelDeviceKeyStore("app.vesk.wgkey.v1", "active", std::nullopt, true, through),
        TunnelConfigKeychain("app.vesk.tunnelconfig.v1", "active", std::nullopt, true, through),
        RealityDeviceKeyStore("app.vesk.realitykey.v1", "active", std::nullopt, true, through));
  }
  void storeAll() {
    configuration.save(testing::sampleBlob());
    keys.loadOrCreate();
    reality.loadOrCreate();
    ASSERT_EQ(keychain->itemCount(), 3u);
  }
  std::set<std::string> storedServices() {
    std::set<std::string> services;
    for (const char* service : {"app.vesk.wgkey.v1", "app.vesk.tunnelconfig.v1", "app.vesk.realitykey.v1"}) {
      if (keychain->storedQuery(KeychainQuery::genericPassword(service, "active"))) services.insert(service);
    }
    return services;
  }
};

TEST_F(TunnelSecretsWipe, RemovesAllThreeItems) {
  const LiveTunnelSecretsWipe live = wipeOver(keychain);
  const TunnelSecretsWiping& wipe = live;
  EXPECT_NO_THROW(wipe.wipe()) << "nothing stored";
  storeAll();
  const platform::Bytes reference = configuration.currentReference();
  wipe.wipe();
  EXPECT_EQ(keychain->itemCount(), 0u);
  EXPECT_EQ(configuration.resolve(reference), std::nullopt);
}

TEST_F(TunnelSecretsWipe, TriesEveryItemAndThrowsTheEarliestFailure) {
  storeAll();
  const auto configurationRefused =
      std::make_shared<RefusingRemoval>(keychain, std::map<std::string, platform::KeychainStatus>{
                                                      {"app.vesk.tunnelconfig.v1", ioFailure}});
  EXPECT_EQ(failure<ConfigError>([&] { wipeOver(configurationRefused).wipe(); }), ConfigError::deleteFailed(ioFailure));
  EXPECT_EQ(storedServices(), std::set<std::string>{"app.vesk.tunnelconfig.v1"}) << "both keys still deleted";

  storeAll();
  const auto keysRefused = std::make_shared<RefusingRemoval>(
      keychain, std::map<std::string, platform::KeychainStatus>{{"app.vesk.wgkey.v1", ioFailure},
                                                                 {"app.vesk.tunnelconfig.v1", -61},
                                                                 {"app.vesk.realitykey.v1", -34}});
  EXPECT_EQ(failure<KeyError>([&] { wipeOver(keysRefused).wipe(); }), KeyError::writeFailed(ioFailure));
  EXPECT_EQ(keysRefused->removals, 3);

  const auto realityRefused = std::make_shared<RefusingRemoval>(
      keychain, std::map<std::string, platform::KeychainStatus>{{"app.vesk.realitykey.v1", -34}});
  EXPECT_EQ(failure<KeyError>([&] { wipeOver(realityRefused).wipe(); }), KeyError::writeFailed(-34));
  EXPECT_EQ(storedServices(), std::set<std::string>{"app.vesk.realitykey.v1"});
}

}  // namespace
}  // namespace vesk
