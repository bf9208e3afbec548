#include "platform/core/Notify.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/BlockedThread.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::platform {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// Long enough for a loaded machine; only a missing signal ever waits it out.
constexpr auto patience = std::chrono::seconds(20);

// Notes what observers hear, from whatever thread they run on.
class Recorder {
 public:
  std::function<void()> note(std::string what) {
    return [this, what] {
      std::lock_guard lock(mutex_);
      events_.push_back(what);
      changed_.notify_all();
    };
  }

  // Everything heard up to and including the first `what`, taken out of the
  // record; nothing when `what` is not heard within `wait`.
  std::optional<Events> tryThrough(const std::string& what, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    Events::iterator found;
    const bool heard = changed_.wait_for(lock, wait, [&] {
      found = std::find(events_.begin(), events_.end(), what);
      return found != events_.end();
    });
    if (!heard) return std::nullopt;
    Events out(events_.begin(), found + 1);
    events_.erase(events_.begin(), found + 1);
    return out;
  }

  Events through(const std::string& what) {
    if (auto events = tryThrough(what, patience)) return *events;
    ADD_FAILURE() << "never heard " << what;
    return {};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Events events_;
};

// A Unix socket bound at `path`, closed with the object unless released.
class BoundSocket {
 public:
  BoundSocket(const fs::path& path, int type) : fd_(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    if (type == SOCK_STREAM) ::listen(fd_, 1);
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  ~BoundSocket() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::size_t entries(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

class NotifyCenterTest : public ::testing::Test {
 protected:
  // Posts the fence until the recorder hears it: a flood may have filled the
  // observer's queue, and a full queue drops a signal rather than blocking.
  static Events throughFenceAfterFlood(NotifyCenter& poster, Recorder& recorder) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      poster.post("fence");
      if (auto events = recorder.tryThrough("fence", std::chrono::milliseconds(200))) return *events;
    }
    ADD_FAILURE() << "never heard the fence";
    return {};
  }

  testing::TemporaryDirectory root_;
  fs::path folder_ = root_.path() / "notify";
};

TEST_F(NotifyCenterTest, EachPostReachesTheObserversOfItsNameOnceInOrder) {
  NotifyCenter observing(folder_);
  NotifyCenter posting(folder_);
  Recorder recorder;
  auto x1 = observing.addObserver("x", recorder.note("x1"));
  auto x2 = observing.addObserver("x", recorder.note("x2"));
  auto y = observing.addObserver("y", recorder.note("y"));
  auto fence = observing.addObserver("fence", recorder.note("fence"));
  auto own = posting.addObserver("y", recorder.note("y at poster"));

  posting.post("x");
  posting.post("z");
  posting.post("x");
  posting.post("y");
  posting.post("fence");
  const Events heard = recorder.through("fence");
  // The poster's own process hears its posts too, on its own thread, so only
  // the observing centre's order is fixed.
  Events observed;
  for (const auto& e : heard) {
    if (e != "y at poster") observed.push_back(e);
  }
  EXPECT_EQ(observed, (Events{"x1", "x2", "x1", "x2", "y", "fence"}));
}

TEST_F(NotifyCenterTest, APostMadeBeforeAnObserverIsAddedNeverReachesIt) {
  NotifyCenter observing(folder_);
  NotifyCenter posting(folder_);
  Recorder recorder;
  std::latch release(1);
  auto gate = observing.addObserver("gate", [&] {
    recorder.note("gate")();
    release.wait();
  });
  auto fence = observing.addObserver("fence", recorder.note("fence"));

  // The listener is held inside the gate's callback while "x" is posted, so
  // the post is still queued when its observer is added.
  posting.post("gate");
  EXPECT_EQ(recorder.through("gate"), Events{"gate"});
  posting.post("x");
  auto x = observing.addObserver("x", recorder.note("x"));
  release.count_down();
  posting.post("fence");
  EXPECT_EQ(recorder.through("fence"), Events{"fence"});

  posting.post("x");
  posting.post("fence");
  EXPECT_EQ(recorder.through("fence"), (Events{"x", "fence"}));
}

TEST_F(NotifyCenterTest, ARemovedObserverIsNotCalled) {
  NotifyCenter center(folder_);
  Recorder recorder;
  auto x = center.addObserver("x", recorder.note("x"));
  auto fence = center.addObserver("fence", recorder.note("fence"));
  x.reset();
  center.post("x");
  center.post("fence");
  EXPECT_EQ(recorder.through("fence"), Events{"fence"});
}

// The call is held until the resetting thread has either returned or is
// blocked waiting for that call to end: a reset that returns while the
// observer still runs shows as a call past the reset.
TEST_F(NotifyCenterTest, AResetOnAnotherThreadWaitsForTheCallUnderWay) {
  NotifyCenter center(folder_);
  std::latch entered(1);
  std::atomic<pid_t> resetter{0};
  std::atomic<bool> resetting{false}, reset{false}, ranPastReset{false};
  Observation x = center.addObserver("x", [&] {
    entered.count_down();
    while (!(resetting && (reset || testing::isBlocked(resetter)))) std::this_thread::yield();
    if (reset) ranPastReset = true;
  });
  center.post("x");
  entered.wait();
  std::thread resetterThread([&] {
    resetter = ::gettid();
    resetting = true;
    x.reset();
    reset = true;
  });
  resetterThread.join();
  EXPECT_FALSE(ranPastReset);

  Recorder recorder;
  auto fence = center.addObserver("fence", recorder.note("fence"));
  center.post("x");
  center.post("fence");
  EXPECT_EQ(recorder.through("fence"), Events{"fence"});
}

TEST_F(NotifyCenterTest, NamesTravelUpToTheLimit) {
  NotifyCenter center(folder_);
  Recorder recorder;
  const std::string longest(NotifyCenter::maxNameBytes, 'n');
  const std::string tooLong(NotifyCenter::maxNameBytes + 1, 'n');
  auto a = center.addObserver(longest, recorder.note("longest"));
  auto b = center.addObserver(tooLong, recorder.note("too long"));
  auto c = center.addObserver("", recorder.note("empty"));
  auto fence = center.addObserver("fence", recorder.note("fence"));
  center.post(tooLong);
  center.post("");
  center.post(longest);
  center.post("fence");
  EXPECT_EQ(recorder.through("fence"), (Events{"longest", "fence"}));
}

TEST_F(NotifyCenterTest, ACentreRemovesItsSocketWhenItGoes) {
  {
    NotifyCenter center(folder_);
    auto x = center.addObserver("x", [] {});
    EXPECT_EQ(entries(folder_), 1u);
  }
  EXPECT_EQ(entries(folder_), 0u);
}

// What may lie in the folder besides live observers: nothing there may block
// or break a post, only a dead observer's socket is removed, and a link is
// never followed out of the folder.
TEST_F(NotifyCenterTest, APostPassesOverWhateverElseLiesInTheFolder) {
  NotifyCenter observing(folder_);
  Recorder recorder;
  auto x = observing.addObserver("x", recorder.note("x"));
  auto fence = observing.addObserver("fence", recorder.note("fence"));

  const fs::path elsewhere = root_.path() / "elsewhere";
  NotifyCenter outside(elsewhere);
  Recorder outsideRecorder;
  auto outsideX = outside.addObserver("x", outsideRecorder.note("x"));
  auto outsideFence = outside.addObserver("fence", outsideRecorder.note("fence"));
  fs::path outsideSocket;
  for (const auto& entry : fs::directory_iterator(elsewhere)) outsideSocket = entry.path();

  std::ofstream(folder_ / "file") << "junk";
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(folder_ / "folder");
  fs::create_symlink(outsideSocket, folder_ / "link");
  BoundSocket stream(folder_ / "stream", SOCK_STREAM);
  BoundSocket stuck(folder_ / "stuck", SOCK_DGRAM);
  BoundSocket stale(folder_ / "stale", SOCK_DGRAM);
  stale.close();
  const bool root = ::geteuid() == 0;
  if (root) {
    BoundSocket foreign(folder_ / "foreign", SOCK_DGRAM);
    foreign.close();
    ASSERT_EQ(::chown((folder_ / "foreign").c_str(), 65534, 65534), 0);
  }

  NotifyCenter posting(folder_);
  // More posts than a socket's queue holds: the stuck socket fills and then
  // refuses, without blocking.
  for (int i = 0; i < 50; ++i) posting.post("x");
  const Events heard = throughFenceAfterFlood(posting, recorder);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "fence");

  for (const char* name : {"file", "fifo", "folder", "link", "stream", "stuck"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder_ / name))) << name;
  }
  if (root) {
    EXPECT_TRUE(fs::exists(folder_ / "foreign")) << "another user's socket was removed";
  }
  EXPECT_FALSE(fs::exists(folder_ / "stale"));

  outside.post("fence");
  EXPECT_EQ(outsideRecorder.through("fence"), Events{"fence"}) << "a link led a post out of the folder";
}

TEST_F(NotifyCenterTest, AFolderOthersCouldReachLeavesTheCentreInert) {
  const fs::path real = root_.path() / "real";
  fs::create_directory(real);
  fs::create_directory_symlink(real, root_.path() / "link");
  {
    NotifyCenter linked(root_.path() / "link");
    auto x = linked.addObserver("x", [] { ADD_FAILURE() << "an inert centre heard a post"; });
    linked.post("x");
    EXPECT_EQ(entries(real), 0u);
  }
  if (::geteuid() == 0) {
    const fs::path foreign = root_.path() / "foreign";
    fs::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    NotifyCenter center(foreign);
    auto x = center.addObserver("x", [] {});
    EXPECT_EQ(entries(foreign), 0u);
  }
  NotifyCenter nowhere{fs::path()};
  nowhere.post("x");
  auto x = nowhere.addObserver("x", [] {});
}

TEST_F(NotifyCenterTest, AnOpenFolderOfTheUsersIsClosedToOthers) {
  fs::create_directory(folder_);
  fs::permissions(folder_, fs::perms::all, fs::perm_options::replace);
  NotifyCenter center(folder_);
  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(NotifyCenterTest, ConcurrentPostsAndObserversStayConsistent) {
  NotifyCenter center(folder_);
  Recorder recorder;
  auto fence = center.addObserver("fence", recorder.note("fence"));
  std::latch start(6);
  std::vector<std::thread> threads;
  for (int p = 0; p < 4; ++p) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 100; ++i) center.post("x");
    });
  }
  for (int o = 0; o < 2; ++o) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 100; ++i) {
        auto x = center.addObserver("x", [] {});
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(throughFenceAfterFlood(center, recorder), Events{"fence"});
}

}  // namespace
}  // namespace vesk::platform
