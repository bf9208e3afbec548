/*
 * Checks how a keychain backend is picked. A setting word is parsed into an enum, then resolve
 * weighs that setting, a session probe and a choice recorded under "backend" in the defaults
 * folder. A recorded choice is expected to beat both the setting and the probe, an unknown record
 * to give no backend, and racing callers to agree on one answer. The fixture aims resolve and
 * record() at the same temporary folder, so a test can plant or inspect the record between calls.
 */
#include "platform/keychain/KeychainBackend.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "platform/keychain/FileKeychain.hpp"
#include "platform/store/UserDefaults.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::platform {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

TEST(KeychainBackendTests, SettingWords) {
  EXPECT_EQ(KeychainBackendChoice::setting("secret-service"), KeychainBackendSetting::secretService);
  EXPECT_EQ(KeychainBackendChoice::setting("files"), KeychainBackendSetting::files);
  EXPECT_EQ(KeychainBackendChoice::setting("auto"), KeychainBackendSetting::automatic);
  // Words must match exactly: another case, a missing plural or an underscore for the hyphen gives
  // nullopt, not a fall back to automatic.
  for (const auto* word : {"", "Auto", "file", "secret_service", "memory"}) {
    EXPECT_EQ(KeychainBackendChoice::setting(word), std::nullopt) << word;
  }
}

class KeychainBackendChoiceTests : public ::testing::Test {
 protected:
  std::optional<KeychainBackend> resolve(KeychainBackendSetting setting, bool sessionAnswers) {
    // The callback counts its calls, so a test can tell whether the session was asked at all and
    // not only which backend came out.
    return KeychainBackendChoice::resolve(setting, dir.path(), [&] {
      ++probes;
      return sessionAnswers;
    });
  }
  // The domain and folder must be the ones resolve uses, or a test would read and write a record
  // that resolve never looks at.
  FileUserDefaults record() { return FileUserDefaults("app.vesk.keychain", dir.path() / "defaults"); }

  TemporaryDirectory dir;
  int probes = 0;
};

TEST_F(KeychainBackendChoiceTests, TheFirstUseChoosesBySettingAndRecordsTheChoice) {
  struct Case {
    KeychainBackendSetting setting;
    bool sessionAnswers;
    KeychainBackend chosen;
    int probes;
  };
  const std::vector<Case> cases = {
      {KeychainBackendSetting::automatic, true, KeychainBackend::secretService, 1},
      {KeychainBackendSetting::automatic, false, KeychainBackend::files, 1},
      {KeychainBackendSetting::secretService, false, KeychainBackend::secretService, 0},
      {KeychainBackendSetting::files, true, KeychainBackend::files, 0},
  };
  for (const auto& c : cases) {
    // Each row has to be a first use. Without the removal the first row's record would decide the
    // second, giving secretService with no probe where files with one probe is expected.
    std::filesystem::remove_all(dir.path() / "defaults");
    probes = 0;
    EXPECT_EQ(resolve(c.setting, c.sessionAnswers), c.chosen);
    EXPECT_EQ(probes, c.probes);
    EXPECT_EQ(record().string("backend"), std::string(KeychainBackendChoice::word(c.chosen)));
  }
}

TEST_F(KeychainBackendChoiceTests, TheRecordedChoiceWinsOverSettingAndSession) {
  ASSERT_EQ(resolve(KeychainBackendSetting::automatic, true), KeychainBackend::secretService);
  // The first call probed once to make the record; from here on the count covers only calls that
  // find one.
  probes = 0;
  EXPECT_EQ(resolve(KeychainBackendSetting::automatic, false), KeychainBackend::secretService)
      << "a process without the session bus still opens the Secret Service: never mixed";
  EXPECT_EQ(resolve(KeychainBackendSetting::files, false), KeychainBackend::secretService);
  EXPECT_EQ(probes, 0);

  ASSERT_TRUE(record().set("backend", "files"));
  EXPECT_EQ(resolve(KeychainBackendSetting::secretService, true), KeychainBackend::files)
      << "a choice written before the first use overrides the setting";
}

TEST_F(KeychainBackendChoiceTests, AnUnknownRecordReachesNoBackend) {
  // One value is a string that is no backend word, the other is no string at all. Automatic with
  // an answering session would otherwise choose secretService, so nullopt can only come from the
  // record.
  for (const PropertyListValue& value : {PropertyListValue("memory"), PropertyListValue(std::int64_t{1})}) {
    ASSERT_TRUE(record().set("backend", value));
    EXPECT_EQ(resolve(KeychainBackendSetting::automatic, true), std::nullopt);
    EXPECT_EQ(record().object("backend"), value) << "the record is left for its owner to mend";
  }
  EXPECT_EQ(probes, 0);
}

TEST_F(KeychainBackendChoiceTests, ProcessesStartingAtOnceMakeOneChoice) {
  constexpr int threads = 6;
  std::latch start(threads);
  std::atomic<int> sessionProbes = 0;
  std::vector<std::optional<KeychainBackend>> chosen(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    // The index is captured by value because the loop goes on changing i while the workers run.
    workers.emplace_back([&, i] {
      start.arrive_and_wait();
      // Half of them would see a session bus, half would not.
      chosen[i] = KeychainBackendChoice::resolve(KeychainBackendSetting::automatic, dir.path(), [&, i] {
        ++sessionProbes;
        return i % 2 == 0;
      });
    });
  }
  for (auto& worker : workers) worker.join();
  // A single probe shows that the other threads took over the recorded choice; equal results alone
  // could also come from separate decisions that happened to agree.
  EXPECT_EQ(sessionProbes.load(), 1);
  // Which backend wins depends on the worker that probes, so the results are compared with one
  // another and not with a fixed value.
  for (const auto& backend : chosen) EXPECT_EQ(backend, chosen.front());
}

TEST(KeychainBackendTests, FilesLiveInApplicationSupport) {
  TemporaryDirectory dir;
  // The default folder follows this variable, so it must be set before the keychain is opened; it
  // also keeps the item out of the user's own data folder.
  const ScopedEnvironment environment{{"XDG_DATA_HOME", dir.path().string()}};
  ASSERT_EQ(FileKeychain::defaultFolder(), dir.path() / "app.vesk" / "keychain");
  const auto keychain = KeychainBackendChoice::open(KeychainBackend::files, dir.path() / "config");
  const auto query = KeychainQuery::genericPassword("svc", "acct");
  ASSERT_EQ(keychain->add(query, asBytes("x"), KeychainReturn::nothing).status, Keychain::success);
  // This second keychain only works out the item's path. The file being there shows that open used
  // the data folder and not the config folder it was handed.
  EXPECT_TRUE(std::filesystem::exists(FileKeychain(dir.path() / "app.vesk" / "keychain").itemPath(query)));
}

}  // namespace
}  // namespace vesk::platform
