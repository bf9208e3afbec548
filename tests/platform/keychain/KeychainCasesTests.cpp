// One table of cases, run on every keychain: in memory, in files and in the
// Secret Service (the last only inside the test keyring's session, where
// ctest runs it through tests/support/with-test-keyring.sh).

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/Keychain.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "tests/platform/keychain/TestKeyring.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::platform {
namespace {

enum class Backend { memory, files, secretService };

// GoogleTest finds this overload through the enum's namespace, so it must stay beside Backend for
// failures to name the backend in words.
void PrintTo(Backend backend, std::ostream* out) {
  switch (backend) {
    case Backend::memory: *out << "memory"; break;
    case Backend::files: *out << "files"; break;
    case Backend::secretService: *out << "secretService"; break;
  }
}

std::string text(const std::optional<SecureBytes>& value) {
  return value ? string(value->view()) : std::string("<none>");
}

// Leaving the group out and passing "" are two different addresses, which is why the group is an
// optional and not a plain string.
KeychainQuery password(std::string service, std::string account, std::optional<std::string> group = std::nullopt) {
  return KeychainQuery::genericPassword(std::move(service), std::move(account), std::move(group));
}

// Runs every case body on a keychain chosen by the parameter. The bodies see only the Keychain
// interface, so another backend needs an enum value, a branch in SetUp and an instantiation at the
// end, with no change to the cases.
class KeychainCases : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    switch (GetParam()) {
      case Backend::memory:
        keychain = std::make_shared<testing::InMemoryKeychain>();
        break;
      case Backend::files:
        keychain = std::make_shared<FileKeychain>(dir.path() / "keychain");
        break;
      case Backend::secretService:
        // The skip returns from SetUp and GoogleTest then leaves the body out, so the null
        // keychain is not used. It must stay ahead of emptyKeyring, so that a keyring is emptied
        // only inside the test session.
        if (!testing::insideTestSession()) GTEST_SKIP() << "needs the test keyring's session";
        // These items live in the session's keyring and not in dir, so a new temporary folder does
        // not clear them. Leftovers from an earlier case would turn its adds into duplicateItem.
        testing::emptyKeyring();
        keychain = std::make_shared<SecretServiceKeychain>(dir.path() / "keychain.lock");
        break;
    }
  }

  KeychainStatus add(const KeychainQuery& query, std::string_view data) {
    return keychain->add(query, asBytes(data), KeychainReturn::nothing).status;
  }
  // The item's data as text, or the failing status in words.
  std::string read(const KeychainQuery& query) {
    // Folding both outcomes into one string lets a test check data or failure with a single
    // comparison.
    const auto result = keychain->copyMatching(query, KeychainReturn::data);
    return result.status == Keychain::success ? text(result.value) : Keychain::describe(result.status);
  }
  Bytes reference(const KeychainQuery& query) {
    const auto result = keychain->copyMatching(query, KeychainReturn::persistentReference);
    // An ASSERT cannot be used in a function that returns a value. After a failure here the caller
    // goes on with whatever came back, or with empty bytes.
    EXPECT_EQ(result.status, Keychain::success);
    return result.value ? Bytes(result.value->view().begin(), result.value->view().end()) : Bytes{};
  }

  // Declared before keychain so that it is destroyed after it: the folder is still there while the
  // keychain shuts down.
  testing::TemporaryDirectory dir;
  std::shared_ptr<Keychain> keychain;
};

const std::string notFound = Keychain::describe(Keychain::itemNotFound);

TEST_P(KeychainCases, AddedDataReadsBackByteForByte) {
  // The length of 8 (three bytes, then "data" and a newline) keeps the leading NUL from ending the
  // string. The literal is split after \xff because a hex escape swallows every hex digit that
  // follows, and the d of "data" is one.
  const std::string binary("\0\x01\xff" "data\n", 8);
  const std::vector<std::pair<KeychainQuery, std::string>> items = {
      {password("app.vesk.session.v1", "control-plane"), R"({"jwt":"a.b.c"})"},
      {password("app.vesk.wgkey.v1", "active"), binary},
      {password("app.vesk.empty", "active"), ""},
  };
  // Everything is added before anything is read, so an add that disturbed an earlier item would
  // show in the second loop.
  for (const auto& [query, data] : items) ASSERT_EQ(add(query, data), Keychain::success) << query.service;
  for (const auto& [query, data] : items) EXPECT_EQ(read(query), data) << query.service;
}

TEST_P(KeychainCases, AddingAnItemThatExistsIsDuplicateAndKeepsTheStoredData) {
  const auto query = password("svc", "acct");
  ASSERT_EQ(add(query, "first"), Keychain::success);
  EXPECT_EQ(add(query, "second"), Keychain::duplicateItem);
  EXPECT_EQ(read(query), "first");
}

TEST_P(KeychainCases, MissingItemsAreNotFoundForEveryOperation) {
  const auto query = password("svc", "acct");
  EXPECT_EQ(read(query), notFound);
  EXPECT_EQ(keychain->copyMatching(query, KeychainReturn::persistentReference).status, Keychain::itemNotFound);
  EXPECT_EQ(keychain->update(query, asBytes("x")), Keychain::itemNotFound);
  EXPECT_EQ(keychain->remove(query), Keychain::itemNotFound);
  EXPECT_EQ(keychain->copyKey(KeychainQuery::key(bytes("tag"))).status, Keychain::itemNotFound);
  EXPECT_EQ(keychain->remove(KeychainQuery::key(bytes("tag"))), Keychain::itemNotFound);
}

TEST_P(KeychainCases, UpdateReplacesTheDataInPlaceAndRemoveDeletesTheItem) {
  const auto query = password("svc", "acct");
  const auto other = password("svc", "other");
  ASSERT_EQ(add(query, "first"), Keychain::success);
  ASSERT_EQ(add(other, "kept"), Keychain::success);

  EXPECT_EQ(keychain->update(query, asBytes("second, and longer")), Keychain::success);
  EXPECT_EQ(read(query), "second, and longer");
  // The duplicate shows that the updated item still holds its address; only the remove below frees
  // it for another add.
  EXPECT_EQ(add(query, "third"), Keychain::duplicateItem);

  EXPECT_EQ(keychain->remove(query), Keychain::success);
  EXPECT_EQ(read(query), notFound);
  EXPECT_EQ(keychain->remove(query), Keychain::itemNotFound);
  EXPECT_EQ(read(other), "kept");
  EXPECT_EQ(add(query, "again"), Keychain::success);
  EXPECT_EQ(read(query), "again");
}

// Every address here differs from every other in one way only; none may
// find another's item.
TEST_P(KeychainCases, EachAddressHoldsItsOwnItem) {
  // Several rows aim at ways of joining an address into one name. "svc" with "acct" and "sv" with
  // "cacct" both run together as "svcacct", and "a/b" with "c" meets "a" with "b/c" once a slash
  // is put between. The ".." rows would climb out of a folder if used as path parts. Rows 0, 5 and
  // 6 differ only in the group: none, empty and named.
  const std::vector<KeychainQuery> addresses = {
      password("svc", "acct"),
      password("svc", "acct2"),
      password("svc2", "acct"),
      password("acct", "svc"),
      password("sv", "cacct"),
      password("svc", "acct", ""),
      password("svc", "acct", "K3PQ8W2ZRN.app.vesk"),
      password("../../escape", "acct"),
      password("svc", "../.."),
      password("a/b", "c"),
      password("a", "b/c"),
      password("..", ".."),
      password("", ""),
      password("ключ", "账户"),
  };
  // Two addresses that fell together would show here as duplicateItem, or in the next loop as one
  // item's text read at another's address.
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    ASSERT_EQ(add(addresses[i], "item " + std::to_string(i)), Keychain::success) << i;
  }
  for (std::size_t i = 0; i < addresses.size(); ++i) EXPECT_EQ(read(addresses[i]), "item " + std::to_string(i)) << i;

  EXPECT_EQ(keychain->remove(addresses[5]), Keychain::success);
  EXPECT_EQ(read(addresses[0]), "item 0") << "removing the \"\" group left the default group's item alone";
  EXPECT_EQ(read(addresses[6]), "item 6");
}

TEST_P(KeychainCases, PersistentReferenceSurvivesUpdatesAndDiesWithItsItem) {
  const auto query = password("app.vesk.tunnelconfig.v1", "active");
  const auto added = keychain->add(query, asBytes("v1"), KeychainReturn::persistentReference);
  ASSERT_EQ(added.status, Keychain::success);
  ASSERT_TRUE(added.value);
  const Bytes ref(added.value->view().begin(), added.value->view().end());
  EXPECT_EQ(reference(query), ref) << "copying the reference gives the one the add gave";

  ASSERT_EQ(keychain->update(query, asBytes("v2")), Keychain::success);
  EXPECT_EQ(reference(query), ref);
  const auto resolved = keychain->copyByReference(ref);
  EXPECT_EQ(resolved.status, Keychain::success);
  // The reference names the item and holds no snapshot: it was handed out while the data was "v1",
  // yet resolves to "v2".
  EXPECT_EQ(text(resolved.value), "v2");

  ASSERT_EQ(keychain->remove(query), Keychain::success);
  EXPECT_EQ(keychain->copyByReference(ref).status, Keychain::itemNotFound);
  // The same address is filled again on purpose. A reference worked out from the address alone
  // would come back to life here and find the new item.
  ASSERT_EQ(add(query, "v3"), Keychain::success);
  EXPECT_EQ(keychain->copyByReference(ref).status, Keychain::itemNotFound) << "a new item gets a new reference";
  EXPECT_NE(reference(query), ref);
}

TEST_P(KeychainCases, ReferencesSelectTheirOwnItem) {
  ASSERT_EQ(add(password("svc", "one"), "one"), Keychain::success);
  ASSERT_EQ(add(password("svc", "two"), "two"), Keychain::success);
  EXPECT_EQ(text(keychain->copyByReference(reference(password("svc", "one"))).value), "one");
  EXPECT_EQ(text(keychain->copyByReference(reference(password("svc", "two"))).value), "two");
}

TEST_P(KeychainCases, BytesThatAreNoReferenceAreInvalid) {
  ASSERT_EQ(add(password("svc", "acct"), "data"), Keychain::success);
  const Bytes good = reference(password("svc", "acct"));
  // The next three values are each one step from a good reference: a byte short, a byte long, and
  // a first byte with its lowest bit flipped, which differs whatever it was before.
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes longer = good;
  longer.push_back(0);
  Bytes otherMagic = good;
  otherMagic[0] ^= 1;
  const std::vector<Bytes> malformed = {{}, bytes("vkr1"), truncated, longer, otherMagic, Bytes(20, 0)};
  for (const auto& bytes : malformed) {
    // The item is still stored, so the status speaks of the form of the bytes. A well-formed
    // reference whose item is gone gives itemNotFound instead.
    EXPECT_EQ(keychain->copyByReference(bytes).status, Keychain::invalidReference) << bytes.size();
  }
}

TEST_P(KeychainCases, MalformedCallsAreBadParameters) {
  const auto good = password("svc", "acct");
  ASSERT_EQ(add(good, "data"), Keychain::success);
  const auto key = KeychainQuery::key(bytes("tag"));
  // The calls run in the order written while this list is built, and the loop below checks them
  // afterwards, so one wrong status does not hide the rest. The size rows go exactly one past
  // their limit, and the NUL row gives its length of 3 so that the account is not cut to "a".
  const std::vector<std::pair<std::string, KeychainStatus>> calls = {
      {"invalid UTF-8 service", add(password("\xff", "acct"), "x")},
      {"NUL in the account", add(password("svc", std::string("a\0b", 3)), "x")},
      {"invalid UTF-8 access group", add(password("svc", "acct", "\xc3"), "x")},
      {"overlong service", add(password(std::string(KeychainQuery::maxAddressSize + 1, 's'), "acct"), "x")},
      {"data over the limit", keychain->add(password("big", "acct"), Bytes(Keychain::maxDataSize + 1, 1),
                                            KeychainReturn::nothing).status},
      {"add returning data", keychain->add(password("svc", "new"), asBytes("x"), KeychainReturn::data).status},
      {"add of a key", keychain->add(key, asBytes("x"), KeychainReturn::nothing).status},
      {"copy returning nothing", keychain->copyMatching(good, KeychainReturn::nothing).status},
      {"copy of a key's data", keychain->copyMatching(key, KeychainReturn::data).status},
      {"update of a key", keychain->update(key, asBytes("x"))},
      {"update over the limit", keychain->update(good, Bytes(Keychain::maxDataSize + 1, 1))},
      {"key from a password query", keychain->generateKey(good).status},
      {"key copy with a password query", keychain->copyKey(good).status},
      {"remove with invalid UTF-8", keychain->remove(password("svc", "\xff"))},
  };
  for (const auto& [what, status] : calls) EXPECT_EQ(status, Keychain::badParameter) << what;
  // Some of the refused calls, an update among them, were aimed at this very item, so it must
  // still hold its first data.
  EXPECT_EQ(read(good), "data");
}

TEST_P(KeychainCases, KeyIsMadeOnceSignsAndIsFoundAgain) {
  const auto query = KeychainQuery::key(bytes("app.vesk.devicekey.v1"), "K3PQ8W2ZRN.app.vesk");
  const auto made = keychain->generateKey(query);
  ASSERT_EQ(made.status, Keychain::success);
  ASSERT_TRUE(made.key);

  const auto again = keychain->generateKey(query);
  EXPECT_EQ(again.status, Keychain::duplicateItem);
  const auto found = keychain->copyKey(query);
  ASSERT_EQ(found.status, Keychain::success);
  ASSERT_TRUE(found.key);
  EXPECT_EQ(found.key->publicKey().compressedRepresentation(), made.key->publicKey().compressedRepresentation())
      << "the second generation kept the stored key";

  const Bytes message = bytes("vesk-pairing-pop-v1\n02ab\necdsa-p256\nnonce");
  // One object signs and the other verifies: the key read back must hold the private half that
  // belongs to the public key given at generation.
  EXPECT_TRUE(made.key->publicKey().isValidSignature(found.key->signature(message), message));

  // Same tag, but no group: the group is part of a key's address just as it is for a password.
  const auto otherGroup = KeychainQuery::key(bytes("app.vesk.devicekey.v1"));
  EXPECT_EQ(keychain->copyKey(otherGroup).status, Keychain::itemNotFound);
  ASSERT_EQ(keychain->remove(query), Keychain::success);
  EXPECT_EQ(keychain->copyKey(query).status, Keychain::itemNotFound);
  const auto remade = keychain->generateKey(query);
  ASSERT_EQ(remade.status, Keychain::success);
  // A key derived from its tag and group would come out the same again; a new one must differ.
  EXPECT_NE(remade.key->publicKey().compressedRepresentation(), made.key->publicKey().compressedRepresentation());
}

TEST_P(KeychainCases, AKeyAndAPasswordOfTheSameTextAreDifferentItems) {
  ASSERT_EQ(keychain->generateKey(KeychainQuery::key(bytes("same"))).status, Keychain::success);
  // The service equals the tag and the account is empty, so only the kind of item keeps the two
  // apart. Removing the password below must then leave the key in place.
  ASSERT_EQ(add(password("same", ""), "data"), Keychain::success);
  EXPECT_EQ(read(password("same", "")), "data");
  EXPECT_EQ(keychain->remove(password("same", "")), Keychain::success);
  EXPECT_EQ(keychain->copyKey(KeychainQuery::key(bytes("same"))).status, Keychain::success);
}

TEST_P(KeychainCases, ConcurrentAddsOfOneItemLeaveOneWinner) {
  constexpr int threads = 6;
  const auto query = password("svc", "raced");
  std::latch start(threads);
  // Sized before the threads start, and each worker writes only its own element, so no lock is
  // needed; the joins make the results visible to the checks.
  std::vector<KeychainStatus> statuses(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      // Every worker waits until the last has arrived, so that the adds overlap and do not simply
      // follow the order in which the threads were started.
      start.arrive_and_wait();
      statuses[i] = add(query, "writer " + std::to_string(i));
    });
  }
  for (auto& worker : workers) worker.join();
  const auto winners = std::count(statuses.begin(), statuses.end(), Keychain::success);
  const auto duplicates = std::count(statuses.begin(), statuses.end(), Keychain::duplicateItem);
  EXPECT_EQ(winners, 1);
  // Losing must be reported as duplicateItem and as nothing else, so with six threads the counts
  // are one and five.
  EXPECT_EQ(duplicates, threads - 1);
  const auto winner = std::find(statuses.begin(), statuses.end(), Keychain::success) - statuses.begin();
  // The winner's index gives the text it wrote: if worker 3 succeeded, "writer 3" must be stored.
  // A loser that overwrote the data and still reported a duplicate would be caught here.
  EXPECT_EQ(read(query), "writer " + std::to_string(winner));
}

TEST_P(KeychainCases, ConcurrentKeyGenerationsLeaveOneKey) {
  constexpr int threads = 4;
  const auto query = KeychainQuery::key(bytes("raced"));
  std::latch start(threads);
  std::vector<KeychainKeyResult> results(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = keychain->generateKey(query);
    });
  }
  for (auto& worker : workers) worker.join();
  int winners = 0;
  // Left empty until a winner is seen, so with no winner the last comparison fails instead of
  // matching some default key.
  std::optional<std::array<std::uint8_t, 33>> winningKey;
  for (const auto& result : results) {
    // The status is looked at before the key, because only a successful result is expected to
    // carry one.
    if (result.status != Keychain::success) {
      EXPECT_EQ(result.status, Keychain::duplicateItem);
      continue;
    }
    ++winners;
    winningKey = result.key->publicKey().compressedRepresentation();
  }
  EXPECT_EQ(winners, 1);
  // The key is read from the keychain again, since the winner's own copy would not show whether
  // another thread had replaced the stored one.
  const auto stored = keychain->copyKey(query);
  ASSERT_TRUE(stored.key);
  EXPECT_EQ(stored.key->publicKey().compressedRepresentation(), winningKey);
}

INSTANTIATE_TEST_SUITE_P(InMemory, KeychainCases, ::testing::Values(Backend::memory));
INSTANTIATE_TEST_SUITE_P(Files, KeychainCases, ::testing::Values(Backend::files));
INSTANTIATE_TEST_SUITE_P(SecretService, KeychainCases, ::testing::Values(Backend::secretService));

}  // namespace
}  // namespace vesk::platform
