// Processes of one user adding the same item at once (the app and its
// tunnel provider share items): one wins, every other gets duplicateItem.
// Each process is a fresh program (tests/helpers/KeychainAddHelper.cpp)
// started with its own pipes; all of them are held at a go until every one
// is ready.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "tests/platform/keychain/TestKeyring.hpp"
#include "tests/support/TemporaryDirectory.hpp"

extern char** environ;

namespace vesk::platform {
namespace {

class AddProcess {
 public:
  explicit AddProcess(std::vector<std::string> arguments) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    arguments.insert(arguments.begin(), VESK_KEYCHAIN_ADD_HELPER);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    go_ = toChild[1];
    output_ = ::fdopen(fromChild[0], "r");
    if (spawned != 0) throw std::runtime_error("posix_spawn");
  }
  AddProcess(const AddProcess&) = delete;
  AddProcess& operator=(const AddProcess&) = delete;
  ~AddProcess() {
    if (go_ >= 0) ::close(go_);
    if (output_) std::fclose(output_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  // The next line the process writes, without its line feed.
  std::string line() {
    char buffer[64] = {};
    if (!std::fgets(buffer, sizeof buffer, output_)) return "<closed>";
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void go() {
    const char byte = 'g';
    ASSERT_EQ(::write(go_, &byte, 1), 1);
  }
  int exitCode() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  std::FILE* output_ = nullptr;
};

enum class Backend { files, secretService };

void PrintTo(Backend backend, std::ostream* out) {
  switch (backend) {
    case Backend::files: *out << "files"; break;
    case Backend::secretService: *out << "secretService"; break;
  }
}

class KeychainProcesses : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::secretService) {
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
    std::vector<std::unique_ptr<AddProcess>> processes;
    for (const auto& operation : operations) {
      auto arguments = backend;
      arguments.insert(arguments.end(), operation.begin(), operation.end());
      processes.push_back(std::make_unique<AddProcess>(arguments));
    }
    for (auto& process : processes) EXPECT_EQ(process->line(), "ready");
    for (auto& process : processes) process->go();
    std::vector<std::string> statuses;
    for (auto& process : processes) {
      statuses.push_back(process->line());
      EXPECT_EQ(process->exitCode(), 0);
    }
    return statuses;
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

INSTANTIATE_TEST_SUITE_P(Files, KeychainProcesses, ::testing::Values(Backend::files));
INSTANTIATE_TEST_SUITE_P(SecretService, KeychainProcesses, ::testing::Values(Backend::secretService));

}  // namespace
}  // namespace vesk::platform
