/*
 * Drives a preferences store on a queue that the tests run themselves, over a storage in memory or
 * a real file, and checks what is published, written and loaded. A change alters the value at once
 * and starts a background write, so a test makes its changes, runs settle() or load() to the end,
 * and only then looks at the storage. Hooks and latches in the test storages make a write fail,
 * slip a change into a running read, or hold a step while the store is destroyed.
 */
#include "VeskKit/foundations/VeskPreferencesStore.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "VeskKit/foundations/ApplicationSupportPreferencesStorage.hpp"
#include "platform/core/AtomicFile.hpp"
#include "platform/core/Cancellation.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/ScopeEnd.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/SteppedQueue.hpp"
#include "tests/support/TaskProbes.hpp"
#include "tests/support/Unprivileged.hpp"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using platform::MainQueue;
using platform::Task;
using Pause = TrustedNetworkRules::Pause;

// A storage holding the document as text, as a file would, and recording
// every write. Reads and writes may come from any thread.
class MemoryStorage : public VeskPreferencesStorage {
 public:
  // Held by pointer because read() and write() are const yet must record, and because a test keeps
  // reaching it while the store's work runs on another thread. The mutex guards the fields while
  // such work may be running.
  struct State {
    std::mutex mutex;
    std::optional<std::string> document;
    std::vector<VeskPreferences> writes;
    int reads = 0;
    int writesInFlight = 0;
    int mostWritesInFlight = 0;
    // Runs inside read(), after the document has been taken.
    std::function<void()> onRead;
    // Thrown by the next write instead of storing anything.
    std::exception_ptr nextWriteThrows;
  };

  explicit MemoryStorage(std::optional<std::string> document = std::nullopt) : state(std::make_shared<State>()) {
    state->document = std::move(document);
  }

  std::optional<VeskPreferences> read() const override {
    std::optional<std::string> document;
    std::function<void()> hook;
    {
      std::lock_guard lock(state->mutex);
      ++state->reads;
      // Copied before the hook runs, so whatever the hook causes to be written is not seen by this
      // read.
      document = state->document;
      // Taken out as it is read, so the hook serves one read and later ones run plainly.
      hook = std::exchange(state->onRead, nullptr);
    }
    // Runs without the lock, since a hook may cause a write that needs the same mutex, or may
    // block or throw.
    if (hook) hook();
    if (!document) return std::nullopt;
    return platform::json::decode<VeskPreferences>(*document);
  }

  void write(const VeskPreferences& preferences) const override {
    {
      std::lock_guard lock(state->mutex);
      // Thrown before the write is counted as in flight; otherwise the count would stay raised and
      // later writes would seem to overlap. The exchange clears the error, so the write after it
      // succeeds.
      if (const std::exception_ptr error = std::exchange(state->nextWriteThrows, nullptr)) {
        std::rethrow_exception(error);
      }
      // The count goes up inside the call and the peak is taken from the new value, so a peak of 1
      // means that no two writes overlapped.
      state->mostWritesInFlight = std::max(state->mostWritesInFlight, ++state->writesInFlight);
    }
    // Encoded outside the lock, which leaves room for a second write to come in and be counted if
    // the store ever sent two at once.
    const std::string document = platform::json::encode(preferences);
    std::lock_guard lock(state->mutex);
    state->document = document;
    state->writes.push_back(preferences);
    --state->writesInFlight;
  }

  std::vector<VeskPreferences> writes() const {
    std::lock_guard lock(state->mutex);
    return state->writes;
  }
  // Goes through the stored text, so it shows what survives encoding, while writes() gives back
  // the values as they were handed in.
  std::optional<VeskPreferences> stored() const {
    std::lock_guard lock(state->mutex);
    if (!state->document) return std::nullopt;
    return platform::json::decode<VeskPreferences>(*state->document);
  }

  std::shared_ptr<State> state;
};

// Builds an expected value from the defaults. Comparing whole values against it also catches a
// setting that changed when it should not have.
VeskPreferences storedWith(const std::function<void(VeskPreferences&)>& change) {
  VeskPreferences p = VeskPreferences::defaults();
  change(p);
  return p;
}

class PreferencesStoreTest : public ::testing::Test {
 protected:
  // Puts a new storage, store and counters in place of the old. A second call in the same test
  // destroys the earlier store, so a reference returned before must not be used after it.
  VeskPreferencesStore& makeStore(std::optional<std::string> document = std::nullopt,
                                  VeskPreferences initial = VeskPreferences::defaults()) {
    storage = std::make_shared<MemoryStorage>(std::move(document));
    // The initial value belongs to memory alone; nothing of it is in the storage until a change or
    // a reset writes it.
    store = std::make_unique<VeskPreferencesStore>(storage, std::move(initial), queue);
    publishedCount = 0;
    published = store->observe(VeskPreferencesStore::Member::preferences, [this] { ++publishedCount; });
    loadedCount = 0;
    loaded = store->observe(VeskPreferencesStore::Member::isLoaded, [this] { ++loadedCount; });
    return *store;
  }

  // Runs the task on the main queue to its end, with everything it started;
  // it must not throw.
  void run(Task<> task) {
    std::exception_ptr error;
    const auto handle = platform::spawn(queue, noting(std::move(task), error));
    // Nothing on the queue moves by itself: the task takes its first step here, not when it is
    // spawned.
    queue.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_FALSE(error) << "the task threw";
  }

  // Runs the task on the main queue to its end, cancelled before its first
  // step when asked, and gives what it threw.
  std::exception_ptr runCatching(Task<> task, bool cancelled = false) {
    std::exception_ptr error;
    const auto handle = platform::spawn(queue, noting(std::move(task), error));
    if (cancelled) handle.cancel();
    queue.runUntilIdle();
    EXPECT_TRUE(handle.isDone());
    // Null when the task ended normally, so callers can check for both outcomes.
    return error;
  }

  // Keeps what the task throws for the test to look at, rather than letting it end the spawned
  // task. It is static and takes the task by value, so its frame needs nothing of the fixture, but
  // the error it refers to must live until the task has ended.
  static Task<> noting(Task<> task, std::exception_ptr& error) {
    try {
      co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
  }

  // Declared first and so destroyed last: the observations end before the store they watch, and
  // the store before the queue it was given.
  MainQueue queue;
  std::shared_ptr<MemoryStorage> storage;
  std::unique_ptr<VeskPreferencesStore> store;
  int publishedCount = 0;
  int loadedCount = 0;
  platform::Observation published;
  platform::Observation loaded;
};

TEST_F(PreferencesStoreTest, EachRealChangeIsPublishedAndWrittenInOrder) {
  auto& s = makeStore();
  s.setTheme(VeskThemeMode::dark);
  s.setTheme(VeskThemeMode::sand);
  s.setShowPing(false);  // already false: nothing published, nothing written
  // Two, not three: the setter that changed nothing did not publish.
  EXPECT_EQ(publishedCount, 2);
  EXPECT_EQ(s.preferences().theme, VeskThemeMode::sand);
  EXPECT_TRUE(storage->writes().empty()) << "writes happen in the background, after the change returns";

  run(s.settle());
  const auto writes = storage->writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].theme, VeskThemeMode::dark);
  EXPECT_EQ(writes[1].theme, VeskThemeMode::sand);
  EXPECT_EQ(storage->stored()->theme, VeskThemeMode::sand);
}

TEST_F(PreferencesStoreTest, ManyQuickChangesReachTheStorageOneAtATimeInOrder) {
  auto& s = makeStore();
  // Each name differs from the one before, so all 60 are real changes, and the store may not fold
  // them into fewer writes.
  for (int i = 0; i < 60; ++i) s.setPinnedNodeID("node-" + std::to_string(i));
  run(s.settle());
  const auto writes = storage->writes();
  ASSERT_EQ(writes.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(writes[i].pinnedNodeID, "node-" + std::to_string(i));
  EXPECT_EQ(storage->state->mostWritesInFlight, 1);
  EXPECT_EQ(storage->stored()->pinnedNodeID, "node-59");
}

TEST_F(PreferencesStoreTest, ChangeOperations) {
  using DNSMode = VeskPreferences::DNSMode;
  // Each case starts from the defaults altered by start, applies one operation and compares the
  // whole value with the defaults altered by expected.
  struct Case {
    const char* name;
    std::function<void(VeskPreferences&)> start;
    std::function<void(VeskPreferencesStore&)> operation;
    std::function<void(VeskPreferences&)> expected;  // null: nothing changes
  };
  // Leaves the defaults as they are. As an expected value this differs from null: the operation
  // did change something, and the result equals the defaults.
  const auto none = [](VeskPreferences&) {};
  const auto home = [](VeskPreferences& p) { p.trustedSsids = {"Home"}; };
  const auto customAddress = [](VeskPreferences& p) {
    p.advanced.dnsMode = DNSMode::custom;
    p.advanced.customDNSIPv4 = "1.1.1.1";
  };
  // Adding trims the name, so "  Home \n" is kept as "Home", but removing does not, so " Home"
  // finds nothing. Likewise choosing the vesk DNS mode drops a custom address, while choosing
  // custom keeps one that was there before.
  const std::vector<Case> cases = {
      {"add trims", none, [](auto& s) { s.addTrustedSsid("  Home \n"); }, home},
      {"add blank", none, [](auto& s) { s.addTrustedSsid(" \t\n"); }, nullptr},
      {"add present", home, [](auto& s) { s.addTrustedSsid("Home "); }, nullptr},
      {"remove untrimmed", home, [](auto& s) { s.removeTrustedSsid(" Home"); }, nullptr},
      {"remove exact", home, [](auto& s) { s.removeTrustedSsid("Home"); }, [](auto& p) { p.trustedSsids.clear(); }},
      {"dns vesk clears the address", customAddress, [](auto& s) { s.setDNSMode(DNSMode::vesk); },
       [](auto& p) { p.advanced = VeskPreferences::Advanced::defaults(); }},
      {"dns custom keeps the address", [](auto& p) { p.advanced.customDNSIPv4 = "8.8.8.8"; },
       [](auto& s) { s.setDNSMode(DNSMode::custom); },
       [](auto& p) {
         p.advanced.dnsMode = DNSMode::custom;
         p.advanced.customDNSIPv4 = "8.8.8.8";
       }},
      {"empty address is none", customAddress, [](auto& s) { s.setCustomDNSIPv4(""); },
       [](auto& p) { p.advanced.dnsMode = DNSMode::custom; }},
      {"address kept as typed", none, [](auto& s) { s.setCustomDNSIPv4(" 1.1.1.1"); },
       [](auto& p) { p.advanced.customDNSIPv4 = " 1.1.1.1"; }},
      {"reset advanced", customAddress, [](auto& s) { s.resetAdvanced(); },
       [](auto& p) { p.advanced = VeskPreferences::Advanced::defaults(); }},
      {"empty pinned node stays empty", none, [](auto& s) { s.setPinnedNodeID(""); },
       [](auto& p) { p.pinnedNodeID = ""; }},
      {"pause cleared", [](auto& p) { p.onDemandPause = Pause::ssid("Home"); },
       [](auto& s) { s.setOnDemandPause(std::nullopt); }, none},
      {"switches", none,
       [](auto& s) {
         s.setKillSwitchEnabled(true);
         s.setIPv6LeakProtection(false);
         s.setLANBypass(true);
         s.setSiriShortcutsEnabled(true);
         s.setHasSoftAskedNotifications(true);
         s.setAutoConnectUntrustedWifi(true);
         s.setAutoConnectMode(AutoConnectMode::anyWifi);
         s.setAccent(VeskAccent::green);
         s.setTunnelProtocolMemory(TunnelProtocolMemory{"wg", "wifi", 3});
       },
       [](auto& p) {
         p.killSwitchEnabled = true;
         p.advanced.ipv6LeakProtection = false;
         p.advanced.lanBypass = true;
         p.siriShortcutsEnabled = true;
         p.hasSoftAskedNotifications = true;
         p.autoConnectUntrustedWifi = true;
         p.autoConnectMode = AutoConnectMode::anyWifi;
         p.accent = VeskAccent::green;
         p.tunnelProtocolMemory = TunnelProtocolMemory{"wg", "wifi", 3};
       }},
  };
  for (const Case& c : cases) {
    // Given as the initial value and not stored, so a write seen afterwards can come only from the
    // operation.
    const VeskPreferences start = storedWith(c.start);
    auto& s = makeStore(std::nullopt, start);
    c.operation(s);
    run(s.settle());
    const auto writes = storage->writes();
    // An operation without effect must be silent in all three ways: same value, nothing published,
    // nothing written.
    if (!c.expected) {
      EXPECT_EQ(s.preferences(), start) << c.name;
      EXPECT_EQ(publishedCount, 0) << c.name;
      EXPECT_TRUE(writes.empty()) << c.name;
    } else {
      EXPECT_EQ(s.preferences(), storedWith(c.expected)) << c.name;
      ASSERT_FALSE(writes.empty()) << c.name;
      // The last write is compared because the "switches" case makes nine changes in a row; each
      // write carries the whole value, so the last holds them all.
      EXPECT_EQ(writes.back(), storedWith(c.expected)) << c.name;
    }
  }
}

// A network name read from the system may hold any bytes; held as they
// are, it made every later write fail to encode.
TEST_F(PreferencesStoreTest, TextWithInvalidUTF8IsKeptRepairedAndNeverBlocksAWrite) {
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string fffd = "\xEF\xBF\xBD";
  auto& s = makeStore();
  // The byte E9 opens a longer UTF-8 sequence that never follows, so it becomes one replacement.
  // The blank and line break after it are still trimmed.
  s.addTrustedSsid("Caf\xE9 \n");
  s.addTrustedSsid("Home");
  s.setCustomDNSIPv4("1.1.1.\xFF");
  // How many replacements appear depends on the bytes: C0 and AF can neither start nor form a
  // character and give two, while F0 9F below is the cut-off start of one character and gives one.
  s.setPinnedNodeID("node-\xC0\xAF");
  s.setTunnelProtocolMemory(TunnelProtocolMemory{"wg\xE9", "wifi\xF0\x9F", 3});
  s.setOnDemandPause(Pause::ssid("Caf\xE9"));
  // A plain change after all the damaged ones: were any text held unrepaired, this write would
  // fail to encode as well.
  s.setKillSwitchEnabled(true);
  run(s.settle());

  const VeskPreferences expected = storedWith([&](auto& p) {
    p.trustedSsids = {"Caf" + fffd, "Home"};
    p.advanced.customDNSIPv4 = "1.1.1." + fffd;
    p.pinnedNodeID = "node-" + fffd + fffd;
    p.tunnelProtocolMemory = TunnelProtocolMemory{"wg" + fffd, "wifi" + fffd, 3};
    p.onDemandPause = Pause::ssid("Caf" + fffd);
    p.killSwitchEnabled = true;
  });
  EXPECT_EQ(s.preferences(), expected);
  // Equal to the value in memory, so a load would bring back just what the user sees now.
  EXPECT_EQ(storage->stored(), expected);

  // The name is repaired for the search too, so the raw bytes match the entry that was kept in
  // repaired form.
  s.removeTrustedSsid("Caf\xE9");
  run(s.settle());
  EXPECT_EQ(storage->stored()->trustedSsids, std::set<std::string>{"Home"}) << "removed by the name it was added with";
}

// Writes are chained, each waiting for the one before. A std::bad_alloc or a
// logic error, which pass through where a failure is dropped, stayed in the
// chain: every later write and every load() rethrew it, and nothing more was
// ever stored.
TEST_F(PreferencesStoreTest, AWriteThatThrowsAnythingStopsNoLaterWriteOrLoad) {
  const struct Case {
    const char* name;
    std::exception_ptr error;
  } cases[] = {
      {"failure", std::make_exception_ptr(std::runtime_error("disk full"))},
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc())},
      {"logic error", std::make_exception_ptr(std::logic_error("bug"))},
  };
  // Includes the theme, although its own write is the one that throws: the next write carries the
  // whole value and so brings the theme with it.
  const VeskPreferences changed = storedWith([](auto& p) {
    p.theme = VeskThemeMode::dark;
    p.accent = VeskAccent::pink;
    p.showPing = true;
    p.killSwitchEnabled = true;
  });
  for (const Case& c : cases) {
    auto& s = makeStore();
    storage->state->nextWriteThrows = c.error;
    s.setTheme(VeskThemeMode::dark);  // this write throws
    s.setAccent(VeskAccent::pink);
    s.setShowPing(true);
    s.setKillSwitchEnabled(true);
    run(s.settle());
    EXPECT_EQ(s.preferences(), changed) << c.name;
    // Four changes, of which the first write threw and so was not recorded.
    EXPECT_EQ(storage->writes().size(), 3u) << c.name << ": every later change is stored";
    EXPECT_EQ(storage->stored(), changed) << c.name;

    // Set without the lock, which works because settle() has just ended and no write is pending.
    storage->state->document = R"({"accent":"green"})";
    // A load replaces the whole value, so settings that the document does not name return to their
    // defaults. That makes the later setShowPing(true) a real change again, with a write of its
    // own.
    run(s.load());
    EXPECT_TRUE(s.isLoaded()) << c.name;
    EXPECT_EQ(s.preferences().accent, VeskAccent::green) << c.name;

    // A load that starts while the throwing write is still pending waits for
    // it and reads all the same.
    storage->state->nextWriteThrows = c.error;
    s.setShowPing(true);  // this write throws
    run(s.load());
    // The write that threw left the document untouched, so the load finds the green accent once
    // more.
    EXPECT_EQ(s.preferences().accent, VeskAccent::green) << c.name;
    s.setTheme(VeskThemeMode::light);
    run(s.settle());
    EXPECT_EQ(storage->stored(), s.preferences()) << c.name;
  }
}

// The last write is the one settle() waits for: its error stays with it,
// and the value stays published for the next change to write.
TEST_F(PreferencesStoreTest, SettleReturnsAfterALastWriteThatThrewWhatPassesThrough) {
  const struct Case {
    const char* name;
    std::exception_ptr error;
  } cases[] = {
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc())},
      {"logic error", std::make_exception_ptr(std::logic_error("bug"))},
  };
  for (const Case& c : cases) {
    auto& s = makeStore();
    storage->state->nextWriteThrows = c.error;
    s.setTheme(VeskThemeMode::dark);  // this write throws
    EXPECT_FALSE(runCatching(s.settle())) << c.name << ": settle() rethrew the write's error";
    EXPECT_EQ(s.preferences().theme, VeskThemeMode::dark) << c.name;
    // The theme is now in memory only; the storage has not seen it.
    EXPECT_TRUE(storage->writes().empty()) << c.name;

    // Any later change repairs the gap, because it writes all settings and not just the one that
    // changed.
    s.setShowPing(true);
    run(s.settle());
    EXPECT_EQ(storage->stored(), s.preferences()) << c.name;
  }
}

TEST_F(PreferencesStoreTest, ACancelledSettleOrLoadEndsAsCancelledAndTheWriteStillLands) {
  const struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing and take the store
    // as an argument.
    Task<> (*wait)(VeskPreferencesStore&);
  } cases[] = {
      {"settle", [](VeskPreferencesStore& s) { return s.settle(); }},
      {"load", [](VeskPreferencesStore& s) { return s.load(); }},
  };
  for (const Case& c : cases) {
    auto& s = makeStore();
    // Starts a write, so that the cancelled task has something to wait for and its cancellation
    // can be told apart from that of the write.
    s.setTheme(VeskThemeMode::dark);
    const std::exception_ptr error = runCatching(c.wait(s), true);
    // With no error nothing is thrown here, so a wait that ended normally fails this check too.
    EXPECT_THROW(if (error) std::rethrow_exception(error), platform::CancellationError) << c.name;
    // Cancelling the waiting task does not cancel the write it waited for.
    EXPECT_EQ(storage->stored(), s.preferences()) << c.name;
    EXPECT_FALSE(s.isLoaded()) << c.name;
    EXPECT_EQ(storage->state->reads, 0) << c.name;
  }
}

// A load records the changes made while it reads; one ended by what passes
// through must take its record with it, or every later change is kept for a
// load that will never apply it. The next load then runs as if the first
// had never been.
TEST_F(PreferencesStoreTest, ALoadEndedByWhatPassesThroughKeepsNothingForLater) {
  const struct Case {
    const char* name;
    std::function<void()> read;
    bool cancelled;
  } cases[] = {
      {"logic error", [] { throw std::logic_error("storage misused"); }, false},
      {"bad_alloc", [] { throw std::bad_alloc(); }, false},
      {"cancelled", [] { platform::throwIfCancelled(); }, true},
  };
  for (const Case& c : cases) {
    // The document differs from the defaults, so a load that applied it in spite of its error
    // would show below.
    auto& s = makeStore(R"({"accent":"pink"})");
    storage->state->onRead = c.read;
    const std::exception_ptr error = runCatching(s.load(), c.cancelled);
    ASSERT_TRUE(error) << c.name;
    EXPECT_FALSE(s.isLoaded()) << c.name;
    EXPECT_EQ(s.preferences(), VeskPreferences::defaults()) << c.name;
    EXPECT_EQ(detail::loadsRecordingChanges(s), 0u) << c.name << ": the load's record stayed behind";

    s.setTheme(VeskThemeMode::dark);
    s.setKillSwitchEnabled(true);
    run(s.settle());
    EXPECT_EQ(detail::loadsRecordingChanges(s), 0u) << c.name;

    // Another process stores its settings; a change made while the next
    // load reads them is kept on top of them, as by any load.
    storage->state->document = R"({"accent":"pink"})";
    // The hook runs inside the read, after the document was copied, and waits until the main queue
    // has made the change. The change thus surely falls between the read and the moment its result
    // is applied.
    storage->state->onRead = [this] { platform::runSynchronously(queue, [this] { store->setShowPing(true); }); };
    run(s.load());
    run(s.settle());
    // The dark theme and the kill switch set above are gone: they were made before this load
    // began, and the other process's document replaces them. Only the change made during the read
    // is kept on top.
    const VeskPreferences merged = storedWith([](auto& p) {
      p.accent = VeskAccent::pink;
      p.showPing = true;
    });
    EXPECT_TRUE(s.isLoaded()) << c.name;
    EXPECT_EQ(s.preferences(), merged) << c.name;
    EXPECT_EQ(storage->stored(), merged) << c.name;
    EXPECT_EQ(detail::loadsRecordingChanges(s), 0u) << c.name;
  }
}

// A reset is the one operation here that writes without a change, which makes the storage hold the
// defaults even when it held nothing before.
TEST_F(PreferencesStoreTest, ResetToDefaultsWritesEvenWhenNothingChanged) {
  auto& s = makeStore();
  s.resetToDefaults();
  run(s.settle());
  EXPECT_EQ(publishedCount, 0);
  EXPECT_EQ(storage->writes(), std::vector<VeskPreferences>{VeskPreferences::defaults()});

  s.setShowPing(true);
  s.resetToDefaults();
  run(s.settle());
  // The switch and the reset each change the value and publish; with the first, silent reset that
  // makes three writes.
  EXPECT_EQ(publishedCount, 2);
  EXPECT_EQ(storage->writes().size(), 3u);
  EXPECT_EQ(storage->stored(), VeskPreferences::defaults());
}

// An adopted accent changes the value and publishes but starts no write by itself. Adopting the
// same accent twice publishes once.
TEST_F(PreferencesStoreTest, AnAdoptedAccentIsWrittenOnlyWithTheNextChange) {
  auto& s = makeStore();
  s.adoptAccent(VeskAccent::pink);
  s.adoptAccent(VeskAccent::pink);
  EXPECT_EQ(publishedCount, 1);
  EXPECT_EQ(s.preferences().accent, VeskAccent::pink);
  // Would run any write that had been started, so the empty list below is not merely a matter of
  // having looked too early.
  queue.runUntilIdle();
  EXPECT_TRUE(storage->writes().empty());

  s.setShowPing(true);
  run(s.settle());
  ASSERT_EQ(storage->writes().size(), 1u);
  EXPECT_EQ(storage->stored()->accent, VeskAccent::pink);
}

TEST_F(PreferencesStoreTest, LoadTakesWhatIsStoredAndSetsLoaded) {
  auto& s = makeStore();
  // The storage is empty: the load keeps the value it has and still counts as done.
  run(s.load());
  EXPECT_TRUE(s.isLoaded());
  EXPECT_EQ(s.preferences(), VeskPreferences::defaults());
  EXPECT_EQ(publishedCount, 0);
  EXPECT_EQ(loadedCount, 1);

  storage->state->document = R"({"accent":"pink"})";
  run(s.load());
  EXPECT_EQ(s.preferences(), storedWith([](auto& p) { p.accent = VeskAccent::pink; }));
  EXPECT_EQ(publishedCount, 1);
  EXPECT_EQ(loadedCount, 1) << "isLoaded changes only once";

  // Decoding this throws inside read(); the load must end without passing the error on and without
  // touching the value.
  storage->state->document = "{not json";
  run(s.load());
  EXPECT_EQ(s.preferences().accent, VeskAccent::pink) << "an unreadable document leaves the value as it is";
  EXPECT_TRUE(storage->writes().empty());
}

TEST_F(PreferencesStoreTest, ALoadStartedWhileAWriteIsPendingReadsWhatItWrote) {
  auto& s = makeStore(R"({"showPing":true})");
  s.setTheme(VeskThemeMode::dark);
  // The write replaces the old document first. Had the load read before it, showPing would come
  // back as true and the theme would be lost.
  run(s.load());
  EXPECT_EQ(s.preferences(), storedWith([](auto& p) { p.theme = VeskThemeMode::dark; }));
  // The load found just what memory held, so it had no reason to write again.
  EXPECT_EQ(storage->writes().size(), 1u);
}

// A load or settle() whose task is cancelled while the write it waits for
// is pending stops waiting with CancellationError: the load reads nothing
// (a read then could find the document from before the write), and the
// write goes on. Both run again as usual afterwards.
TEST_F(PreferencesStoreTest, ALoadOrSettleCancelledWhileAWriteIsPendingLeavesAndReadsNothing) {
  auto& s = makeStore(R"({"showPing":true})");
  s.setTheme(VeskThemeMode::dark);
  std::exception_ptr loadError, settleError;
  // Both tasks are cancelled before the queue runs a step, while the theme's write is still
  // pending.
  const auto load = platform::spawn(queue, noting(s.load(), loadError));
  const auto settle = platform::spawn(queue, noting(s.settle(), settleError));
  load.cancel();
  settle.cancel();
  queue.runUntilIdle();
  ASSERT_TRUE(loadError && settleError) << "both end by throwing";
  EXPECT_THROW(std::rethrow_exception(loadError), platform::CancellationError);
  EXPECT_THROW(std::rethrow_exception(settleError), platform::CancellationError);
  EXPECT_EQ(storage->state->reads, 0);
  EXPECT_FALSE(s.isLoaded());
  EXPECT_EQ(storage->stored(), storedWith([](auto& p) { p.theme = VeskThemeMode::dark; }));

  // Neither cancelled task may leave anything behind that would hold up or alter the next load.
  run(s.load());
  run(s.settle());
  EXPECT_TRUE(s.isLoaded());
  EXPECT_EQ(s.preferences(), storedWith([](auto& p) { p.theme = VeskThemeMode::dark; }));
}

// Hands each write on to `memory` once `release` has opened; `arrived`
// opens as a write comes.
class HeldWriteStorage : public VeskPreferencesStorage {
 public:
  // Each latch has a count of one and may not be counted down further, so one storage of this kind
  // can take one write.
  explicit HeldWriteStorage(std::shared_ptr<MemoryStorage> memory) : memory(std::move(memory)) {}

  // Reads are not held here; a test that needs to hold one uses the hook of the memory storage.
  std::optional<VeskPreferences> read() const override { return memory->read(); }
  void write(const VeskPreferences& preferences) const override {
    // Announced before the wait, so a test that has seen arrived knows that the write is on the
    // storage and stays there until it opens release.
    arrived->count_down();
    release->wait();
    memory->write(preferences);
  }

  const std::shared_ptr<MemoryStorage> memory;
  const std::shared_ptr<std::latch> arrived = std::make_shared<std::latch>(1);
  const std::shared_ptr<std::latch> release = std::make_shared<std::latch>(1);
};

// A pending write is the store's one piece of work that may outlive it: it
// holds its storage and its value, never the store. A settle() waiting for
// it is cancelled and has ended; then the owner lets the store go, before
// the write's first step ran or while its write is on the storage, and the
// main queue runs the steps. The write lands all the same and its task ends;
// nothing touches the freed store (the sanitizer watches).
TEST_F(PreferencesStoreTest, APendingWriteOutlivesTheStoreItsOwnerLetGo) {
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "while the write is on the storage" : "before the write's first step");
    // Runs one step at a time, so the test can stop between the steps of settle() and those of the
    // write.
    testing::SteppedQueue steps;
    const auto memory = std::make_shared<MemoryStorage>();
    const auto held = std::make_shared<HeldWriteStorage>(memory);
    auto owned = std::make_unique<VeskPreferencesStore>(held, VeskPreferences::defaults(), steps);
    std::exception_ptr settleError;
    // Spawned before the change, so its first step stands in the queue ahead of the write's.
    const platform::TaskHandle<> settle = platform::spawn(steps, noting(owned->settle(), settleError));
    owned->setTheme(VeskThemeMode::dark);
    // settle() takes the write, which is queued behind it, and waits.
    ASSERT_TRUE(steps.runNext());
    ASSERT_EQ(steps.queued(), 1u) << "the write's first step";
    settle.cancel();
    // Runs the write's first step, which hands the write to the storage, and waits until it is
    // held there. In the other case release is opened beforehand, so the write will not block when
    // its turn comes.
    if (writing) {
      ASSERT_TRUE(steps.runNext());
      held->arrived->wait();
    } else {
      held->release->count_down();
    }
    // Cancelling has queued the end of settle() behind the write's step. Taking the newest step
    // lets settle() finish while the write stays where it is.
    ASSERT_TRUE(steps.runNewest());
    ASSERT_TRUE(settle.isDone());
    ASSERT_TRUE(settleError);
    EXPECT_THROW(std::rethrow_exception(settleError), platform::CancellationError);

    // settle() has ended by now, so the pending write is all that remains of the store's work.
    owned.reset();
    if (writing) held->release->count_down();
    steps.runUntilIdle();
    EXPECT_EQ(steps.queued(), 0u);
    // The dark theme arrives although the store is gone, so the write must have carried its own
    // value.
    EXPECT_EQ(memory->writes(), std::vector<VeskPreferences>{storedWith([](auto& p) { p.theme = VeskThemeMode::dark; })});
  }
}

// Where a load() or a settle() stands when the owner lets the store go.
enum class StoreGoes {
  // The task is made; nobody has started it.
  taskMade,
  // Its first step ran and it waits for the write a change started.
  waitingForTheWrite,
  // The load's read is on the storage.
  readOut,
  // The read is done; what it read waits on the main queue to be taken in.
  readBeingTaken,
};

// The owner may let the store go at every step of a load() or a settle().
// The task then reaches nothing of the store (the sanitizer watches): a
// load ends with CancellationError, reading nothing more and applying
// nothing; a settle already waiting for a write waits for it to land. The
// steps run by hand on the test's thread; the hook tells when the storage's
// work has posted back.
TEST_F(PreferencesStoreTest, TheOwnerMayLetTheStoreGoAtEveryStepOfALoadOrASettle) {
  // The expected outcome stands beside each step: whether the task ends as cancelled, and how many
  // reads have begun. A read that is already out counts as 1 although its result is thrown away.
  const struct Case {
    const char* name;
    bool load;
    StoreGoes step;
    bool cancelled;
    int reads;
  } cases[] = {
      {"load, before its first step", true, StoreGoes::taskMade, true, 0},
      {"load, while it waits for a write", true, StoreGoes::waitingForTheWrite, true, 0},
      {"load, while its read is out", true, StoreGoes::readOut, true, 1},
      {"load, while what it read waits to be taken in", true, StoreGoes::readBeingTaken, true, 1},
      {"settle, before its first step", false, StoreGoes::taskMade, true, 0},
      {"settle, while it waits for a write", false, StoreGoes::waitingForTheWrite, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PostHook hook;
    const auto memory = std::make_shared<MemoryStorage>();
    const auto held = std::make_shared<HeldWriteStorage>(memory);
    auto owned = std::make_unique<VeskPreferencesStore>(held, VeskPreferences::defaults(), hook);
    const auto readArrived = std::make_shared<std::latch>(1);
    const auto readRelease = std::make_shared<std::latch>(1);
    // Holds the read between taking the document and returning it. The latches are captured as
    // shared pointers because the hook runs on the storage's thread.
    memory->state->onRead = [readArrived, readRelease] {
      readArrived->count_down();
      readRelease->wait();
    };
    // Other steps make no change, so they start no write and do not touch the write latches until
    // the clean-up.
    const bool writing = c.step == StoreGoes::waitingForTheWrite;
    if (writing) owned->setTheme(VeskThemeMode::dark);

    Task<> task = c.load ? owned->load() : owned->settle();
    // The task exists but has not begun; its first step, run below, must find out that the store
    // is gone.
    if (c.step == StoreGoes::taskMade) owned.reset();
    std::exception_ptr error;
    const platform::TaskHandle<> handle = platform::spawn(hook, noting(std::move(task), error));
    // Takes the task as far as it can go, up to the write or the read that the storage now holds.
    hook.queue.runUntilIdle();

    // Nothing is held once the case is over, whatever it reached.
    const platform::ScopeEnd released([&held, &readRelease] {
      // A failed ASSERT leaves the loop body early, and a storage thread still waiting on a latch
      // would then never end. The check by try_wait() comes first because a latch that is already
      // open may not be counted down again.
      if (!held->release->try_wait()) held->release->count_down();
      if (!readRelease->try_wait()) readRelease->count_down();
    });
    std::promise<void> back;
    const auto postedBack = [&hook, &back] {
      // Has to be set before the latch is opened; otherwise the storage's work could post back
      // unnoticed and the wait below would run out.
      hook.onPost = [&back] { back.set_value(); };
    };
    const auto waitForIt = [&back] {
      // The time limit turns a post that never comes into a failure instead of a test that hangs.
      ASSERT_EQ(back.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    };
    switch (c.step) {
      case StoreGoes::taskMade:
        break;
      case StoreGoes::waitingForTheWrite:
        // The order matters: the write is on the storage before the store goes, and the hook is
        // set before the write may finish.
        held->arrived->wait();
        owned.reset();
        postedBack();
        held->release->count_down();
        waitForIt();
        break;
      case StoreGoes::readOut:
        readArrived->wait();
        owned.reset();
        postedBack();
        readRelease->count_down();
        waitForIt();
        break;
      case StoreGoes::readBeingTaken:
        // Unlike the case above, the read finishes first and its result is already queued when the
        // store goes, so the queued step itself must notice the loss.
        readArrived->wait();
        postedBack();
        readRelease->count_down();
        waitForIt();
        owned.reset();
        break;
    }
    // Runs what was posted back; a step that still used the store would touch freed memory here.
    hook.queue.runUntilIdle();

    EXPECT_FALSE(owned);
    ASSERT_TRUE(handle.isDone());
    if (c.cancelled) {
      ASSERT_TRUE(error);
      EXPECT_THROW(std::rethrow_exception(error), platform::CancellationError);
    } else {
      EXPECT_FALSE(error);
    }
    {
      std::lock_guard lock(memory->state->mutex);
      EXPECT_EQ(memory->state->reads, c.reads);
    }
    EXPECT_EQ(memory->writes().size(), writing ? 1u : 0u) << "a change's write lands all the same";
  }
}

// The read of a load sees the document from before the change; applying it
// as read would undo the change in memory, and the next write would lose it
// on disk too.
TEST_F(PreferencesStoreTest, AChangeMadeWhileALoadIsReadingIsKeptWithTheDocumentsSettings) {
  const VeskPreferences merged = storedWith([](auto& p) {
    p.accent = VeskAccent::pink;
    p.showPing = true;
    p.theme = VeskThemeMode::dark;
  });
  // The document and the change concern different settings, so the merged value shows whether
  // either side was lost.
  auto& s = makeStore(R"({"accent":"pink","showPing":true})");
  storage->state->onRead = [this] { platform::runSynchronously(queue, [this] { store->setTheme(VeskThemeMode::dark); }); };
  run(s.load());
  run(s.settle());

  EXPECT_EQ(s.preferences(), merged);
  EXPECT_TRUE(s.isLoaded());
  EXPECT_EQ(storage->stored(), merged);
  // One write from the change itself, and a second once the document was merged in; without the
  // second the stored document would keep the defaults for accent and showPing.
  ASSERT_EQ(storage->writes().size(), 2u);
  EXPECT_EQ(storage->writes()[0], storedWith([](auto& p) { p.theme = VeskThemeMode::dark; }))
      << "the change's own write, made before the document was known";

  // A later change writes the merged value, so the document's accent is not lost then either.
  s.setKillSwitchEnabled(true);
  run(s.settle());
  EXPECT_EQ(storage->stored()->theme, VeskThemeMode::dark);
  EXPECT_EQ(storage->stored()->accent, VeskAccent::pink);
}

TEST_F(PreferencesStoreTest, AResetDuringALoadStillWins) {
  // Both sides differ from the defaults, memory by showPing and the document by its accent, and
  // the reset has to win over both.
  auto& s = makeStore(R"({"accent":"pink"})", storedWith([](auto& p) { p.showPing = true; }));
  storage->state->onRead = [this] { platform::runSynchronously(queue, [this] { store->resetToDefaults(); }); };
  run(s.load());
  run(s.settle());
  EXPECT_EQ(s.preferences(), VeskPreferences::defaults());
  EXPECT_EQ(storage->stored(), VeskPreferences::defaults());
}

TEST_F(PreferencesStoreTest, AChangeDuringALoadThatFindsNothingIsWrittenOnce) {
  auto& s = makeStore();
  storage->state->onRead = [this] { platform::runSynchronously(queue, [this] { store->setShowPing(true); }); };
  run(s.load());
  run(s.settle());
  EXPECT_TRUE(s.preferences().showPing);
  // Nothing was read that would have to be merged, so the change's own write already holds the
  // full value.
  EXPECT_EQ(storage->writes().size(), 1u);
}

TEST_F(PreferencesStoreTest, PrimeReadsOnlyBeforeAnyLoadOrWrite) {
  auto& s = makeStore(R"({"theme":"light"})");
  s.prime();
  // Checked without running the queue: prime() has the value in place when it returns, but does
  // not count as a load.
  EXPECT_EQ(s.preferences().theme, VeskThemeMode::light);
  EXPECT_FALSE(s.isLoaded());

  storage->state->document = R"({"theme":"dark"})";
  s.setShowPing(true);
  run(s.settle());
  const int readsBefore = storage->state->reads;
  s.prime();
  // By now memory may be newer than the document, and reading would bring back old settings.
  EXPECT_EQ(storage->state->reads, readsBefore) << "a write was started once: prime reads nothing";

  // The text is valid JSON but no object, so reading it fails and the defaults stay. makeStore()
  // has also destroyed the first store, and s may not be used from here on.
  auto& fresh = makeStore("[]");
  fresh.prime();
  EXPECT_EQ(fresh.preferences(), VeskPreferences::defaults());
  run(fresh.load());
  const int readsAfterLoad = storage->state->reads;
  fresh.prime();
  EXPECT_EQ(storage->state->reads, readsAfterLoad);
}

class PreferencesFileTest : public PreferencesStoreTest {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "vesk-prefs-XXXXXX").string();
    // mkdtemp() writes the chosen name into the text it is given, so it needs a changeable string,
    // which then holds the path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // The app.vesk folder is not made here; the first write has to make it.
    file = root / "app.vesk" / "preferences.v1.json";
  }
  void TearDown() override { fs::remove_all(root); }

  VeskPreferencesStore& makeFileStore() {
    // Replaces the store of the call before, as if the program had started anew on the same file.
    // It shares the fixture's queue, so run() works for it as well.
    fileStore = std::make_unique<VeskPreferencesStore>(
        std::make_shared<ApplicationSupportPreferencesStorage>(file), VeskPreferences::defaults(), queue);
    return *fileStore;
  }

  void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A missing file gives a text that no document equals, so a comparison fails with a clear
  // message instead of stopping the test.
  std::string readText(const fs::path& path) { return platform::readFile(path).value_or("<missing>"); }

  // What the damaged documents kept aside beside the file hold.
  std::multiset<std::string> keptAside() {
    // A multiset, because two damaged documents may hold the same text and both must be counted.
    std::multiset<std::string> kept;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      // A match at position 0 means that the name begins with this text; what follows it is left
      // open.
      if (entry.path().filename().string().rfind("preferences.v1.json.damaged-", 0) == 0) {
        kept.insert(readText(entry.path()));
      }
    }
    return kept;
  }

  fs::path root;
  fs::path file;
  std::unique_ptr<VeskPreferencesStore> fileStore;
};

TEST_F(PreferencesFileTest, AWriteMakesTheFolderAndTheCompactDocument) {
  auto& s = makeFileStore();
  s.setTheme(VeskThemeMode::dark);
  s.setTheme(VeskThemeMode::sand);
  run(s.settle());
  EXPECT_EQ(readText(file), platform::json::encode(storedWith([](auto& p) { p.theme = VeskThemeMode::sand; })));
  // Counts the entries of the folder: the document and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST_F(PreferencesFileTest, ADamagedDocumentIsReadLenientlyAndKeptAsideByTheNextWriteWhenUnreadable) {
  struct Case {
    std::string text;
    VeskPreferences expected;
    bool keptAside;  // the document cannot be read at all
  };
  // In the first document the theme is usable and kept, while the accent, the list and the
  // advanced switch each fall back alone; a single number among the names drops the whole list.
  // The last one is an empty object followed by blanks, two bytes over the size limit.
  const Case cases[] = {
      {R"({"theme":"dark","accent":7,"trustedSsids":["Home",1],"advanced":{"lanBypass":"yes"}})",
       storedWith([](auto& p) { p.theme = VeskThemeMode::dark; }), false},
      {"{\"theme\":\"dark\",", VeskPreferences::defaults(), true},
      {"[1,2]", VeskPreferences::defaults(), true},
      {"", VeskPreferences::defaults(), true},
      {"{}" + std::string(ApplicationSupportPreferencesStorage::maxFileSize, ' '), VeskPreferences::defaults(), true},
  };
  // Grows over the cases, since all use the same folder: a document kept aside must survive the
  // later ones, and the lenient case must add nothing.
  std::multiset<std::string> kept;
  for (const Case& c : cases) {
    writeText(file, c.text);
    auto& s = makeFileStore();
    run(s.load());
    EXPECT_TRUE(s.isLoaded()) << c.text;
    EXPECT_EQ(s.preferences(), c.expected) << c.text;
    EXPECT_EQ(readText(file), c.text) << "reading never rewrites the file";

    s.setShowPing(true);
    run(s.settle());
    VeskPreferences written = c.expected;
    written.showPing = true;
    EXPECT_EQ(readText(file), platform::json::encode(written)) << c.text;
    // A document that could be read in part is simply replaced; only one that could not be read at
    // all is kept.
    if (c.keptAside) kept.insert(c.text);
    EXPECT_EQ(keptAside(), kept) << c.text;
  }
}

TEST_F(PreferencesFileTest, APathThatIsNoRegularFileIsNeitherWaitedOnNorReplaced) {
  fs::create_directories(file.parent_path());
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a storage
  // that just opened the path would hang.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  // The links matter too: one leads to the FIFO and one to a device that never stops giving bytes,
  // so neither may be followed and read to its end.
  const struct Case {
    fs::path target;  // what the file's path links to; nothing: a FIFO there
    fs::file_type kind;
  } cases[] = {
      {{}, fs::file_type::fifo},
      {root / "fifo", fs::file_type::symlink},
      {"/dev/zero", fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    // Removes the link or FIFO itself and leaves what a link points to.
    fs::remove(file);
    if (c.target.empty()) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_symlink(c.target, file);
    }
    auto& s = makeFileStore();
    run(s.load());
    EXPECT_EQ(s.preferences(), VeskPreferences::defaults()) << c.target;
    s.setKillSwitchEnabled(true);
    run(s.settle());
    EXPECT_TRUE(s.preferences().killSwitchEnabled) << "kept in memory";
    // symlink_status() looks at the path itself and not at its target, so a link replaced by a
    // regular file would show.
    EXPECT_EQ(fs::symlink_status(file).type(), c.kind) << c.target;
    // The storage does report the refusal; it is the store that keeps it from whoever made the
    // change.
    EXPECT_THROW(ApplicationSupportPreferencesStorage(file).write(VeskPreferences{}), fs::filesystem_error);
  }
}

TEST_F(PreferencesFileTest, AFileThatMayNotBeReadIsNeverOverwritten) {
  const std::string stored = R"({"killSwitchEnabled":true,"trustedSsids":["Home"]})";
  writeText(file, stored);
  fs::permissions(file, fs::perms::none);
  // The folders are opened to everyone, so replacing the file through its folder would be
  // possible. Only the storage's own refusal keeps the document in place.
  fs::permissions(root, fs::perms::all);
  fs::permissions(file.parent_path(), fs::perms::all);
  const fs::path path = file;
  const fs::path other = root / "other.json";  // shows the child reaches the folder
  // Runs without privileges because root may read a file whatever its permissions. The number
  // tells how it went: 0 for the refusal wanted, 1 if the read gave something, 2 if the write went
  // through, 3 if the folder could not be used at all.
  EXPECT_EQ(testing::runUnprivileged([&path, &other] {
              ApplicationSupportPreferencesStorage(other).write(VeskPreferences::defaults());
              if (ApplicationSupportPreferencesStorage(other).read() != VeskPreferences::defaults()) return 3;
              const ApplicationSupportPreferencesStorage storage(path);
              if (storage.read()) return 1;
              try {
                storage.write(VeskPreferences::defaults());
              } catch (const fs::filesystem_error&) {
                return 0;
              }
              return 2;
            }),
            0);
  // Given back so that the test itself can read the file and compare it.
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_EQ(readText(file), stored);
  EXPECT_TRUE(keptAside().empty());
}

// One bad byte or one number beyond a double used to reset every setting.
TEST_F(PreferencesFileTest, ABadByteOrAHugeNumberCostsNoOtherSetting) {
  const VeskPreferences kept = storedWith([](auto& p) {
    p.killSwitchEnabled = true;
    p.advanced.dnsMode = VeskPreferences::DNSMode::custom;
    p.advanced.customDNSIPv4 = "9.9.9.9";
    p.trustedSsids = {"Caf\xEF\xBF\xBD", "Home"};
  });
  // Holds a lone E9 byte in a network name and, under a key the preferences do not know, a number
  // beyond the range of a double. Only the bad byte is replaced; every other setting must come
  // through.
  writeText(file,
            "{\"killSwitchEnabled\":true,\"advanced\":{\"dnsMode\":\"custom\",\"customDNSIPv4\":\"9.9.9.9\"},"
            "\"trustedSsids\":[\"Home\",\"Caf\xE9\"],\"futureSetting\":1e400}");
  auto& s = makeFileStore();
  run(s.load());
  EXPECT_EQ(s.preferences(), kept);

  s.setShowPing(true);
  run(s.settle());
  VeskPreferences written = kept;
  written.showPing = true;
  // Read back from the file, which shows that the repaired name can be written and read again
  // unchanged.
  EXPECT_EQ(ApplicationSupportPreferencesStorage(file).read(), written);
}

TEST_F(PreferencesFileTest, ReadGivesNothingForAMissingFileOrAFolderInItsPlace) {
  const ApplicationSupportPreferencesStorage storage(file);
  EXPECT_EQ(storage.read(), std::nullopt);
  // Makes a folder at the document's own path.
  fs::create_directories(file);
  EXPECT_EQ(storage.read(), std::nullopt);
}

TEST_F(PreferencesFileTest, AFailedWriteKeepsTheValueInMemoryAndRaisesNothing) {
  // A plain file bears the folder's name, so the folder cannot be made and the write fails.
  writeText(root / "app.vesk", "a file where the folder should be");
  auto& s = makeFileStore();
  s.setAccent(VeskAccent::amber);
  run(s.settle());
  EXPECT_EQ(s.preferences().accent, VeskAccent::amber);
  // Writing directly throws, which proves that the store's write really failed and that its error
  // was held back.
  EXPECT_THROW(ApplicationSupportPreferencesStorage(file).write(VeskPreferences{}), fs::filesystem_error);

  // With the obstacle gone, the next change writes the accent as well, though its own write was
  // lost.
  fs::remove(root / "app.vesk");
  s.setShowPing(true);
  run(s.settle());
  EXPECT_EQ(ApplicationSupportPreferencesStorage(file).read(),
            storedWith([](auto& p) {
              p.accent = VeskAccent::amber;
              p.showPing = true;
            }))
      << "a later change writes again";
}

TEST_F(PreferencesFileTest, WritesThatFailForRealStopNothingOnceThePathIsMended) {
  const fs::path folder = file.parent_path();
  // Two ways to fail: in the first the folder is there but the document cannot be put in place, in
  // the second the folder itself cannot be made.
  const struct Case {
    const char* name;
    std::function<void()> breakPath;
    std::function<void()> mend;
  } cases[] = {
      {"a folder in the file's place", [&] { fs::create_directories(file / "inside"); }, [&] { fs::remove_all(file); }},
      {"a file in the folder's place", [&] { writeText(folder, "a file where the folder should be"); },
       [&] { fs::remove(folder); }},
  };
  for (const Case& c : cases) {
    // Clears what the case before has written, so each case begins with nothing stored.
    fs::remove_all(folder);
    c.breakPath();
    auto& s = makeFileStore();
    s.setTheme(VeskThemeMode::dark);
    s.setAccent(VeskAccent::amber);
    run(s.settle());
    EXPECT_THROW(ApplicationSupportPreferencesStorage(file).write(s.preferences()), fs::filesystem_error) << c.name;
    // Nothing can be read here, yet the load still ends as loaded and leaves the value alone.
    run(s.load());
    EXPECT_TRUE(s.isLoaded()) << c.name;
    EXPECT_EQ(s.preferences().accent, VeskAccent::amber) << c.name << ": kept in memory";

    c.mend();
    s.setShowPing(true);
    run(s.settle());
    // All three settings are there, although just one was changed after the path was mended.
    EXPECT_EQ(ApplicationSupportPreferencesStorage(file).read(), storedWith([](auto& p) {
                p.theme = VeskThemeMode::dark;
                p.accent = VeskAccent::amber;
                p.showPing = true;
              }))
        << c.name;
  }
}

TEST_F(PreferencesFileTest, StorageChoiceFollowsTheEnvironment) {
  const fs::path dataHome = root / "data";
  // The process's own variables point elsewhere: only the map given decides.
  const fs::path processHome = root / "process";
  const testing::ScopedEnvironment process{{"XDG_DATA_HOME", (processHome / "data").string()},
                                           {"HOME", processHome.string()}};

  // The presence of the variable decides and not its value: an empty one selects memory-only mode
  // too.
  for (const char* value : {"", "1"}) {
    const auto walk =
        VeskPreferencesStore::storageFor({{"VESK_UIWALK", value}, {"XDG_DATA_HOME", dataHome.string()}});
    EXPECT_NE(dynamic_cast<const NullPreferencesStorage*>(walk.get()), nullptr);
    EXPECT_FALSE(fs::exists(dataHome)) << "memory-only mode touches no file";
  }

  const auto chosen =
      VeskPreferencesStore::storageFor({{"XDG_DATA_HOME", dataHome.string()}, {"HOME", "/nowhere"}});
  const auto* fileStorage = dynamic_cast<const ApplicationSupportPreferencesStorage*>(chosen.get());
  ASSERT_NE(fileStorage, nullptr);
  EXPECT_EQ(fileStorage->fileURL(), dataHome / "app.vesk" / "preferences.v1.json");
  EXPECT_TRUE(fs::is_directory(dataHome)) << "Application Support is made when missing";
  // The app's own folder is left for the first write to make.
  EXPECT_FALSE(fs::exists(dataHome / "app.vesk"));

  // Without an absolute XDG_DATA_HOME, the folder under HOME.
  const fs::path home = root / "home";
  // An empty or relative value counts as not set, since a relative path would depend on the
  // directory the process was started in.
  for (const char* xdg : {"", "relative/data"}) {
    const auto underHome = VeskPreferencesStore::storageFor({{"XDG_DATA_HOME", xdg}, {"HOME", home.string()}});
    const auto* homeStorage = dynamic_cast<const ApplicationSupportPreferencesStorage*>(underHome.get());
    ASSERT_NE(homeStorage, nullptr) << xdg;
    EXPECT_EQ(homeStorage->fileURL(), home / ".local" / "share" / "app.vesk" / "preferences.v1.json") << xdg;
  }

  // Neither variable, or a folder that cannot be made: memory only.
  writeText(root / "plain", "x");
  using Environment = std::map<std::string, std::string>;
  // The second map asks for a folder below a plain file, which cannot be made; the choice then
  // falls back to memory instead of throwing.
  for (const Environment& environment : {Environment{}, Environment{{"XDG_DATA_HOME", (root / "plain" / "data").string()}}}) {
    const auto fallback = VeskPreferencesStore::storageFor(environment);
    EXPECT_NE(dynamic_cast<const NullPreferencesStorage*>(fallback.get()), nullptr);
  }
  EXPECT_FALSE(fs::exists(processHome)) << "the process's own folders are never looked at";
}

TEST_F(PreferencesStoreTest, AMemoryOnlyStoreLoadsDefaultsAndKeepsChangesInMemory) {
  // A local store on the fixture's queue: it is destroyed at the end of the test, before the
  // queue.
  VeskPreferencesStore s(std::make_shared<NullPreferencesStorage>(), VeskPreferences::defaults(), queue);
  run(s.load());
  EXPECT_TRUE(s.isLoaded());
  EXPECT_EQ(s.preferences(), VeskPreferences::defaults());
  s.setAccent(VeskAccent::indigo);
  run(s.settle());
  // A load that finds nothing stored must not put the defaults back over a change made earlier.
  run(s.load());
  EXPECT_EQ(s.preferences().accent, VeskAccent::indigo);
}

}  // namespace
}  // namespace vesk
