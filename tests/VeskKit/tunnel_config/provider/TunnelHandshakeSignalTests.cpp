/*
 * Exercises a signal that crosses process boundaries by running real helper processes that share
 * one runtime folder. Observers report what they receive as lines on a pipe, and short-lived
 * posters send the named signals. Each observer must say it is ready, and have confirmed any
 * bridging, before a post that it should see. A "fence" posted last marks the end of the output,
 * so a missing or doubled "landed" shows up without waiting for a timeout.
 */
#include "VeskKit/tunnel_config/provider/TunnelHandshakeSignal.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TemporaryDirectory.hpp"

extern char** environ;

namespace vesk {
namespace {

// Long enough for a loaded machine; only a missing signal ever waits it out.
constexpr auto patience = std::chrono::seconds(20);

// The helper process with its standard input and output on pipes, started
// with XDG_RUNTIME_DIR set to the test's folder.
class Helper {
 public:
  // Close-on-exec keeps one helper from inheriting the pipe ends of another. Otherwise a second
  // observer would hold the first one's input open, and closing it here would not bring end of
  // file. The duplicates made on standard input and output don't carry the flag, so the child
  // keeps those two.
  Helper(const std::filesystem::path& runtime, const std::vector<std::string>& arguments) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    std::vector<std::string> args{VESK_TUNNEL_SIGNAL_HELPER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    // The inherited entry is dropped, not just followed by a new one, because a lookup may stop at
    // the first of two equal names. The 16 characters compared include the equals sign.
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.emplace_back(*e);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    // The temporary pointer arrays live until the end of this full expression, which covers the
    // call.
    const int spawned = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, pointers(args).data(),
                                    pointers(env).data());
    // The parent also gives up its copies of the child's ends. While it held the output's write
    // end, reading would never reach end of file after the helper exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) throw std::runtime_error("posix_spawn");
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  // Stops a helper that a failed test left running. The check on `pid_` matters: after a normal
  // wait it is -1, and kill with -1 would signal every process the user may signal.
  ~Helper() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) ::close(input_);
    ::close(output_);
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line the helper prints; nothing when it ends or says nothing
  // within the patience.
  std::optional<std::string> readLine() {
    // One deadline covers the whole line, so output trickling in without a newline can't extend
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      // A single read may bring several lines. From "landed\nfence\n" this returns "landed" and
      // keeps "fence\n" for the next call.
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{output_, POLLIN, 0};
      const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
      // An interrupted poll starts over with the time that is left, not with the full patience.
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char chunk[256];
      const ssize_t n = ::read(output_, chunk, sizeof chunk);
      // End of file or an error ends the reading; an unfinished last line is not returned.
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Every line up to and including "fence".
  std::vector<std::string> linesThroughFence() {
    // If the helper ends or falls silent first, the list comes back without a fence and the
    // caller's exact comparison fails.
    std::vector<std::string> lines;
    while (auto line = readLine()) {
      lines.push_back(*line);
      if (*line == "fence") break;
    }
    return lines;
  }

  // Closes its input and waits for it to end; its exit status.
  int finish() {
    ::close(input_);
    // Marks the input as closed so that the destructor doesn't close the number again, which might
    // by then belong to another file.
    input_ = -1;
    return waitStatus();
  }

  void killAndWait() {
    ::kill(pid_, SIGKILL);
    waitStatus();
  }

 private:
  // The result points into the strings, so they must outlive it unchanged. The closing null is
  // what ends an argument or environment list for posix_spawn.
  static std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  }

  int waitStatus() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the process number may be reused, so it is forgotten here.
    pid_ = -1;
    // Death by a signal is mapped as shells do it: SIGKILL, number 9, gives 137, so it can't pass
    // for a clean 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

using Lines = std::vector<std::string>;

class TunnelHandshakeSignalAcrossProcesses : public ::testing::Test {
 protected:
  // Runs a poster to its end.
  void post(const std::vector<std::string>& words) {
    // Waiting for the poster to exit means that its work, including any removal of sockets, is
    // done when this returns.
    std::vector<std::string> arguments{"post"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    Helper poster(runtime_.path(), arguments);
    EXPECT_EQ(poster.finish(), 0);
  }

  std::unique_ptr<Helper> observer() {
    // A post made before the observer is listening would be missed, hence the wait for "ready".
    auto helper = std::make_unique<Helper>(runtime_.path(), std::vector<std::string>{"observe"});
    EXPECT_EQ(helper->readLine(), "ready");
    return helper;
  }

  static void bridge(Helper& helper, int threads) {
    helper.send("bridge " + std::to_string(threads));
    EXPECT_EQ(helper.readLine(), "bridged");
  }

  std::size_t socketsInFolder() const {
    std::size_t count = 0;
    // Throws if the folder doesn't exist, so an observer must have become ready first.
    for (const auto& entry : std::filesystem::directory_iterator(runtime_.path() / "app.vesk" / "notify")) {
      if (entry.is_socket()) ++count;
    }
    return count;
  }

  testing::TemporaryDirectory runtime_;
};

TEST(TunnelHandshakeSignal, NamesAreTheSharedOnes) {
  EXPECT_EQ(TunnelHandshakeSignal::darwinName, "app.vesk.tunnel.handshake-landed");
  EXPECT_EQ(TunnelHandshakeSignal::landed().rawValue, "app.vesk.tunnel.handshake-landed");
  EXPECT_EQ(&TunnelHandshakeSignal::landed(), &TunnelHandshakeSignal::landed());
}

TEST_F(TunnelHandshakeSignalAcrossProcesses, OnePostIsSeenOnceByEveryBridgingProcess) {
  auto first = observer();
  auto second = observer();
  bridge(*first, 1);
  bridge(*second, 1);

  post({"landed", "fence"});

  // The exact comparison rules out a second "landed" ahead of the fence as well as a missing one.
  EXPECT_EQ(first->linesThroughFence(), (Lines{"landed", "fence"}));
  EXPECT_EQ(second->linesThroughFence(), (Lines{"landed", "fence"}));
  EXPECT_EQ(first->finish(), 0);
  EXPECT_EQ(second->finish(), 0);
}

TEST_F(TunnelHandshakeSignalAcrossProcesses, BridgingAgainFromManyThreadsStillDeliversOnce) {
  auto helper = observer();
  // Two rounds of eight threads cover both bridging at the same time and bridging again later.
  // Neither may add a second delivery.
  bridge(*helper, 8);
  bridge(*helper, 8);

  post({"landed", "fence"});

  EXPECT_EQ(helper->linesThroughFence(), (Lines{"landed", "fence"}));
  EXPECT_EQ(helper->finish(), 0);
}

TEST_F(TunnelHandshakeSignalAcrossProcesses, APostBeforeBridgingIsNeverSeen) {
  auto helper = observer();

  post({"landed", "fence"});
  // The fence arrives without bridging, so the observer was listening and only "landed" was not
  // passed on.
  EXPECT_EQ(helper->linesThroughFence(), (Lines{"fence"}));

  bridge(*helper, 1);
  // Only a fence is posted this time, so any "landed" in front of it would be a replay of the
  // earlier post.
  post({"fence"});
  EXPECT_EQ(helper->linesThroughFence(), (Lines{"fence"})) << "the earlier post came back";

  post({"landed", "fence"});
  EXPECT_EQ(helper->linesThroughFence(), (Lines{"landed", "fence"}));
  EXPECT_EQ(helper->finish(), 0);
}

TEST_F(TunnelHandshakeSignalAcrossProcesses, APostRemovesTheSocketOfADeadObserverOnly) {
  auto dead = observer();
  auto alive = observer();
  bridge(*alive, 1);
  // An observer has its socket as soon as it is ready: only one of these two has bridged.
  ASSERT_EQ(socketsInFolder(), 2u);

  // SIGKILL gives the process no chance to clean up, which produces the stale socket this test
  // needs.
  dead->killAndWait();
  ASSERT_EQ(socketsInFolder(), 2u) << "a killed process leaves its socket behind";

  post({"landed", "fence"});

  EXPECT_EQ(socketsInFolder(), 1u);
  EXPECT_EQ(alive->linesThroughFence(), (Lines{"landed", "fence"}));
  EXPECT_EQ(alive->finish(), 0);
}

TEST_F(TunnelHandshakeSignalAcrossProcesses, TheFolderIsTheUsersOwn) {
  // The observer's "ready" comes first so that the folder exists when it is examined.
  auto helper = observer();
  struct stat st {};
  ASSERT_EQ(::stat((runtime_.path() / "app.vesk" / "notify").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(helper->finish(), 0);
}

}  // namespace
}  // namespace vesk
