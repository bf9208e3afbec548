#include "VeskKit/control_plane/session_store/KeychainSessionStore.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Cancellation.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {

void PrintTo(const StoredSession& stored, std::ostream* out) {
  switch (stored.kind()) {
    case StoredSession::Kind::present: *out << "present(" << *stored.session() << ")"; break;
    case StoredSession::Kind::unreadable:
      *out << "unreadable(" << (stored.status() ? std::to_string(*stored.status()) : "nil") << ")";
      break;
    case StoredSession::Kind::absent: *out << "absent"; break;
  }
}

void PrintTo(const KeychainSessionStore::StoreError& error, std::ostream* out) { *out << error.what(); }

namespace {

using Operation = testing::InMemoryKeychain::Operation;
using StoreError = KeychainSessionStore::StoreError;
using platform::Keychain;

using testing::t0;

SessionSecrets session(const std::string& jwt = "access-token") {
  return {jwt, "refresh-token", t0, t0.addingTimeInterval(30 * 86400), "user-1", "device-1"};
}

// The StoreError `call` throws; nothing when it throws none.
template <class Call>
std::optional<StoreError> errorOf(Call call) {
  try {
    call();
  } catch (const StoreError& error) {
    return error;
  }
  return std::nullopt;
}

class KeychainSessionStoreTests : public ::testing::Test {
 public:
  std::shared_ptr<testing::InMemoryKeychain> keychain = std::make_shared<testing::InMemoryKeychain>();
  KeychainSessionStore store{std::string(KeychainSessionStore::defaultService),
                             std::string(KeychainSessionStore::defaultAccount), std::nullopt, keychain};

  platform::KeychainQuery item() const {
    return platform::KeychainQuery::genericPassword("app.vesk.session.v1", "control-plane");
  }
  // Puts raw bytes in the session item, as another writer might.
  void storeRaw(std::string_view data) {
    ASSERT_EQ(keychain->add(item(), platform::asBytes(data), platform::KeychainReturn::nothing).status,
              Keychain::success);
  }
  std::string storedText() const {
    const auto result = keychain->copyMatching(item(), platform::KeychainReturn::data);
    return result.value ? platform::string(result.value->view()) : "<none>";
  }
};

TEST_F(KeychainSessionStoreTests, AnEmptyKeychainHoldsNoSessionAndClearingItSucceeds) {
  EXPECT_EQ(store.load(), std::nullopt);
  EXPECT_EQ(store.storedSession(), StoredSession::absent());
  EXPECT_NO_THROW(store.clear());
  EXPECT_EQ(keychain->itemCount(), 0u);
}

TEST_F(KeychainSessionStoreTests, SaveAddsTheItemThenReplacesItsDataInPlace) {
  store.save(session("first"));
  EXPECT_EQ(keychain->callCount(Operation::add), 1);
  EXPECT_EQ(store.load(), session("first"));
  const auto reference = keychain->copyMatching(item(), platform::KeychainReturn::persistentReference);

  store.save(session("second"));
  EXPECT_EQ(keychain->callCount(Operation::add), 1);
  EXPECT_EQ(keychain->callCount(Operation::update), 2);
  EXPECT_EQ(keychain->itemCount(), 1u);
  EXPECT_EQ(store.storedSession(), StoredSession::present(session("second")));
  // The same item, not a new one.
  EXPECT_EQ(keychain->copyMatching(item(), platform::KeychainReturn::persistentReference).value, reference.value);
  EXPECT_EQ(storedText(), VeskJSON::encoder().encode(session("second")));

  store.clear();
  EXPECT_EQ(store.load(), std::nullopt);
}

TEST_F(KeychainSessionStoreTests, TheItemIsAddressedByServiceAccountAndOnlyAGivenAccessGroup) {
  EXPECT_EQ(KeychainSessionStore::defaultService, "app.vesk.session.v1");
  EXPECT_EQ(KeychainSessionStore::defaultAccount, "control-plane");
  for (const std::optional<std::string>& group : {std::optional<std::string>(), std::optional<std::string>(""),
                                                  std::optional<std::string>("K3PQ8W2ZRN.app.vesk")}) {
    const auto shared = std::make_shared<testing::InMemoryKeychain>();
    KeychainSessionStore grouped("svc", "acct", group, shared);
    grouped.save(session());
    const auto recorded = shared->storedQuery(platform::KeychainQuery::genericPassword("svc", "acct", group));
    ASSERT_TRUE(recorded) << group.value_or("(none)");
    EXPECT_EQ(recorded->accessGroup, group);
    EXPECT_EQ(recorded->accessible, platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly);

    // Only that exact group finds it: absent and "" are different groups.
    for (const std::optional<std::string>& other : {std::optional<std::string>(), std::optional<std::string>("")}) {
      if (other == group) continue;
      KeychainSessionStore elsewhere("svc", "acct", other, shared);
      EXPECT_EQ(elsewhere.load(), std::nullopt) << group.value_or("(none)") << " read from " << other.value_or("(none)");
    }
    EXPECT_EQ(KeychainSessionStore("svc", "other", group, shared).load(), std::nullopt);
  }
}

TEST_F(KeychainSessionStoreTests, ReadFailuresKeepTheirStatusAndDamagedItemsReadAsMalformed) {
  const struct {
    const char* name;
    std::function<void(KeychainSessionStoreTests&)> arrange;
    std::optional<StoreError> loadError;
    StoredSession stored;
  } cases[] = {
      {"item not found", [](auto& t) { t.keychain->injectStatus(Operation::copyMatching, Keychain::itemNotFound); },
       std::nullopt, StoredSession::absent()},
      {"I/O failure",
       [](auto& t) {
         t.store.save(session());
         t.keychain->injectStatus(Operation::copyMatching, Keychain::ioFailure);
       },
       StoreError::readFailed(Keychain::ioFailure), StoredSession::unreadable(Keychain::ioFailure)},
      {"bad parameter", [](auto& t) { t.keychain->injectStatus(Operation::copyMatching, Keychain::badParameter); },
       StoreError::readFailed(Keychain::badParameter), StoredSession::unreadable(Keychain::badParameter)},
      {"success without data",
       [](auto& t) {
         t.store.save(session());
         t.keychain->answerNotData(Operation::copyMatching);
       },
       StoreError::malformed(), StoredSession::unreadable(std::nullopt)},
      {"bytes that are not JSON", [](auto& t) { t.storeRaw(std::string_view("\0\1not json", 10)); }, StoreError::malformed(),
       StoredSession::unreadable(std::nullopt)},
      {"JSON without device_id",
       [](auto& t) {
         t.storeRaw(R"({"jwt":"a","refresh_token":"r","expires_at":"2030-03-17T17:46:40Z",)"
                    R"("refresh_expires_at":"2030-03-17T17:46:40Z","user_id":"u"})");
       },
       StoreError::malformed(), StoredSession::unreadable(std::nullopt)},
      {"a date that is no date",
       [](auto& t) {
         t.storeRaw(R"({"jwt":"a","refresh_token":"r","expires_at":"soon",)"
                    R"("refresh_expires_at":"2030-03-17T17:46:40Z","user_id":"u","device_id":"d"})");
       },
       StoreError::malformed(), StoredSession::unreadable(std::nullopt)},
      {"an empty item", [](auto& t) { t.storeRaw(""); }, StoreError::malformed(),
       StoredSession::unreadable(std::nullopt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keychain = std::make_shared<testing::InMemoryKeychain>();
    store = KeychainSessionStore(store.service(), store.account(), store.accessGroup(), keychain);
    c.arrange(*this);
    EXPECT_EQ(errorOf([&] { store.load(); }), c.loadError);
    EXPECT_EQ(store.storedSession(), c.stored);
  }
}

TEST_F(KeychainSessionStoreTests, WriteAndDeleteFailuresCarryTheKeychainsStatus) {
  keychain->injectStatus(Operation::update, Keychain::ioFailure, 1);
  EXPECT_EQ(errorOf([&] { store.save(session()); }), StoreError::writeFailed(Keychain::ioFailure));
  EXPECT_EQ(keychain->callCount(Operation::add), 0);  // only a missing item is added

  keychain->injectStatus(Operation::add, Keychain::duplicateItem, 1);
  EXPECT_EQ(errorOf([&] { store.save(session()); }), StoreError::writeFailed(Keychain::duplicateItem));
  EXPECT_EQ(keychain->itemCount(), 0u);

  store.save(session());
  keychain->injectStatus(Operation::remove, Keychain::ioFailure, 1);
  EXPECT_EQ(errorOf([&] { store.clear(); }), StoreError::deleteFailed(Keychain::ioFailure));
  EXPECT_EQ(store.load(), session());

  // A session that cannot be written as JSON fails as the encoder does and
  // leaves the stored one as it was.
  SessionSecrets unwritable = session("other");
  unwritable.deviceID = "\xFF";
  EXPECT_THROW(store.save(unwritable), platform::json::EncodingError);
  EXPECT_EQ(store.load(), session());

  EXPECT_STREQ(StoreError::readFailed(-25300).what(), "readFailed(-25300)");
  EXPECT_STREQ(StoreError::malformed().what(), "malformed");
  EXPECT_NE(StoreError::writeFailed(-36), StoreError::deleteFailed(-36));
}

TEST_F(KeychainSessionStoreTests, DiscardClearsOrElseLeavesTheSessionUnrecoverable) {
  // Cleared: gone.
  store.save(session());
  EXPECT_TRUE(store.discard());
  EXPECT_EQ(keychain->itemCount(), 0u);
  EXPECT_TRUE(store.discard());  // nothing stored is no failure

  // The delete fails: the same tokens stay, with a refresh expiry of
  // 1970-01-01T00:00:00Z.
  store.save(session());
  keychain->injectStatus(Operation::remove, Keychain::ioFailure);
  EXPECT_TRUE(store.discard());
  SessionSecrets unusable = session();
  unusable.refreshExpiresAt = Date::fromUnixSeconds(0);
  EXPECT_EQ(store.load(), unusable);
  EXPECT_NE(storedText().find(R"("refresh_expires_at":"1970-01-01T00:00:00.000Z")"), std::string::npos);
  EXPECT_TRUE(store.load()->isUnrecoverable(Date::fromUnixSeconds(1)));

  // The delete and the rewrite both fail: a usable session may remain.
  keychain->clearInjections();
  store.save(session());
  keychain->injectStatus(Operation::remove, Keychain::ioFailure);
  keychain->injectStatus(Operation::update, Keychain::ioFailure);
  EXPECT_FALSE(store.discard());
  keychain->clearInjections();
  EXPECT_EQ(store.load(), session());
}

TEST_F(KeychainSessionStoreTests, DiscardReportsFailureWhenTheDeleteFailsAndNoSessionCanBeRead) {
  keychain->injectStatus(Operation::remove, Keychain::ioFailure);
  EXPECT_FALSE(store.discard());  // nothing stored, yet the delete failed

  storeRaw("damaged");
  EXPECT_FALSE(store.discard());
  EXPECT_EQ(storedText(), "damaged");

  keychain->injectStatus(Operation::copyMatching, Keychain::ioFailure);
  EXPECT_FALSE(store.discard());
}

// Another implementation's errors read as unreadable without a status.
class FailingStore final : public SessionStoring {
 public:
  std::optional<SessionSecrets> load() override { throw std::runtime_error("disk on fire"); }
  void save(const SessionSecrets&) override { throw std::runtime_error("disk on fire"); }
  void clear() override { throw std::runtime_error("disk on fire"); }
};

TEST(SessionStoringTests, AnyOtherStoresFailuresBecomeUnreadableAndDiscardGivesFalse) {
  FailingStore store;
  EXPECT_EQ(store.storedSession(), StoredSession::unreadable(std::nullopt));
  EXPECT_FALSE(store.discard());
}

// Holds one session; clear() throws what it was given.
class ClearThrowingStore final : public SessionStoring {
 public:
  explicit ClearThrowingStore(std::exception_ptr error) : error_(std::move(error)) {}
  std::optional<SessionSecrets> load() override { return held; }
  void save(const SessionSecrets& saved) override { held = saved; }
  void clear() override { std::rethrow_exception(error_); }

  std::optional<SessionSecrets> held = session();

 private:
  std::exception_ptr error_;
};

TEST(SessionStoringTests, DiscardFallsBackOnAFailedClearAndLetsWhatPassesThroughGoOn) {
  const struct Case {
    const char* name;
    std::exception_ptr error;
    bool passesThrough;
  } cases[] = {
      {"failure", std::make_exception_ptr(std::runtime_error("keychain locked")), false},
      {"cancellation", std::make_exception_ptr(platform::CancellationError()), true},
      {"logic error", std::make_exception_ptr(std::logic_error("bug")), true},
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc()), true},
  };
  SessionSecrets unusable = session();
  unusable.refreshExpiresAt = Date::fromUnixSeconds(0);
  for (const Case& c : cases) {
    ClearThrowingStore store(c.error);
    if (!c.passesThrough) {
      EXPECT_TRUE(store.discard()) << c.name;
      EXPECT_EQ(store.held, unusable) << c.name;
      continue;
    }
    std::exception_ptr thrown;
    try {
      (void)store.discard();
    } catch (...) {
      thrown = std::current_exception();
    }
    EXPECT_EQ(thrown, c.error) << c.name << ": the error clear() threw, unchanged";
    EXPECT_EQ(store.held, session()) << c.name << ": nothing rewritten";
  }
}

}  // namespace
}  // namespace vesk
