// Processes of one user adding the same item at once (the app and its
// tunnel provider share items): one wins, every other gets duplicateItem;
// one that holds the lock too long makes the others give up, not hang.
// Each process is a fresh program (tests/helpers/KeychainAddHelper.cpp)
// started with its own pipes; all of them are held at a go until every one
// is ready.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "tests/platform/keychain/TestKeyring.hpp"
#include "tests/support/PipedProcess.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::platform {
namespace {

enum class ProcessBackend { files, secretService };

void PrintTo(ProcessBackend backend, std::ostream* out) {
  switch (backend) {
    case ProcessBackend::files: *out << "files"; break;
    case ProcessBackend::secretService: *out << "secretService"; break;
  }
}

class KeychainProcesses : public ::testing::TestWithParam<ProcessBackend> {
 protected:
  void SetUp() override {
    if (GetParam() == ProcessBackend::secretService) {
      if (!testing::insideTestSession()) GTEST_SKIP() << "needs the test keyring's session";
      testing::emptyKeyring();
      backend = {"secret-service", (dir.path() / "keychain.lock").string()};
      keychain = std::make_shared<SecretServiceKeychain>(dir.path() / "keychain.lock");
    } else {
      backend = {"files", (dir.path() / "keychain").string()};
      keychain = std::make_shared<FileKeychain>(dir.path() / "keychain");
    }
  }

  // Starts the processes, lets them go together once all are ready, and
  // gives each one's status.
  std::vector<std::string> race(const std::vector<std::vector<std::string>>& operations) {
    std::vector<std::vector<std::string>> argumentLists;
    for (const auto& operation : operations) {
      auto arguments = backend;
      arguments.insert(arguments.end(), operation.begin(), operation.end());
      argumentLists.push_back(std::move(arguments));
    }
    return vesk::testing::raceProcesses(VESK_KEYCHAIN_ADD_HELPER, argumentLists);
  }

  testing::TemporaryDirectory dir;
  std::vector<std::string> backend;
  std::shared_ptr<Keychain> keychain;
};

TEST_P(KeychainProcesses, OneOfTheProcessesAddingTheSameItemWins) {
  constexpr int count = 4;
  std::vector<std::vector<std::string>> operations;
  for (int i = 0; i < count; ++i) operations.push_back({"password", "app.vesk.wgkey.v1", "active", "process " + std::to_string(i)});
  const auto statuses = race(operations);

  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "0"), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "-25299"), count - 1);
  const auto winner = std::find(statuses.begin(), statuses.end(), "0") - statuses.begin();
  const auto stored =
      keychain->copyMatching(KeychainQuery::genericPassword("app.vesk.wgkey.v1", "active"), KeychainReturn::data);
  ASSERT_TRUE(stored.value);
  EXPECT_EQ(string(stored.value->view()), "process " + std::to_string(winner));
}

TEST_P(KeychainProcesses, OneOfTheProcessesMakingTheSameKeyWins) {
  const auto statuses = race({{"key", "app.vesk.devicekey.v1"}, {"key", "app.vesk.devicekey.v1"}});
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "0"), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "-25299"), 1);
  EXPECT_EQ(keychain->copyKey(KeychainQuery::key(bytes("app.vesk.devicekey.v1"))).status, Keychain::success);
}

TEST_P(KeychainProcesses, AWriteGivesUpWithAnIOFailureWhileAnotherProcessHoldsTheLockPastItsBound) {
  using namespace std::chrono_literals;
  const bool files = GetParam() == ProcessBackend::files;
  const auto lockFile = files ? dir.path() / "keychain" / "lock" : dir.path() / "keychain.lock";
  // The Secret Service's bound covers the bus calls too, which a loaded
  // machine (a whole test suite running beside) can slow past half a second.
  const std::shared_ptr<Keychain> bounded =
      files ? std::shared_ptr<Keychain>(std::make_shared<FileKeychain>(dir.path() / "keychain", 300ms))
            : std::make_shared<SecretServiceKeychain>(lockFile, 1500ms);
  const auto item = KeychainQuery::genericPassword("app.vesk.wgkey.v1", "active");
  // Makes the folder and, for the Secret Service, the connection.
  ASSERT_EQ(bounded->add(KeychainQuery::genericPassword("warm-up", "warm-up"), asBytes("x"), KeychainReturn::nothing)
                .status,
            Keychain::success);

  {
    vesk::testing::PipedProcess holder(VESK_KEYCHAIN_ADD_HELPER, {"hold", lockFile.string()});
    ASSERT_EQ(holder.line(), "ready");
    EXPECT_EQ(bounded->add(item, asBytes("x"), KeychainReturn::nothing).status, Keychain::ioFailure);
    EXPECT_EQ(bounded->generateKey(KeychainQuery::key(bytes("app.vesk.devicekey.v1"))).status, Keychain::ioFailure);
    if (files) {
      EXPECT_EQ(bounded->remove(KeychainQuery::genericPassword("warm-up", "warm-up")), Keychain::ioFailure);
    }
    EXPECT_TRUE(holder.go());
    EXPECT_EQ(holder.exitCode(), 0);
  }
  EXPECT_EQ(bounded->add(item, asBytes("x"), KeychainReturn::nothing).status, Keychain::success);
}

INSTANTIATE_TEST_SUITE_P(Files, KeychainProcesses, ::testing::Values(ProcessBackend::files));
INSTANTIATE_TEST_SUITE_P(SecretService, KeychainProcesses, ::testing::Values(ProcessBackend::secretService));

}  // namespace
}  // namespace vesk::platform
