#include "platform/core/Notify.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/core/RuntimeDirectory.hpp"

namespace vesk::platform {

namespace {

// A datagram is the sender's monotonic clock in nanoseconds, then the name.
// The clock is the machine's, shared by every process, so an observer can
// tell a post made before it registered from one made after.
constexpr std::size_t stampBytes = sizeof(std::uint64_t);

std::uint64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Sockets are reached through the folder's open descriptor, so every bind
// and send lands in the folder that was checked when the centre was made,
// and a long folder path never outgrows a socket address.
std::optional<sockaddr_un> addressIn(int folderFd, std::string_view entry) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = fmt::format("/proc/self/fd/{}/{}", folderFd, entry);
  if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

bool isOwnSocket(const struct stat& st) {
  return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

int openPrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return -1;
  return makePrivateDirectory(folder).release();
}

}  // namespace

struct NotifyCenter::State {
  // The callbacks live in `observers`, under their entry's id.
  struct Entry {
    std::uint64_t id;
    std::string name;
    std::uint64_t registeredAt;
  };

  int folderFd = -1;

  std::mutex mutex;
  std::uint64_t nextID = 0;
  std::vector<Entry> entries;
  bool listening = false;
  int socketFd = -1;
  int stopFd = -1;
  std::string socketName;
  std::thread listener;
  ObserverRegistry<std::uint64_t> observers;

  // Ends the listening thread; a callback still running is waited for.
  void stopListening() {
    if (!listener.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd, &one, sizeof one);
    listener.join();
  }

  ~State() {
    if (socketFd >= 0) {
      ::close(socketFd);
      ::unlinkat(folderFd, socketName.c_str(), 0);
    }
    if (stopFd >= 0) ::close(stopFd);
    if (folderFd >= 0) ::close(folderFd);
  }

  // Binds this process's socket and starts the thread that reads it. Called
  // under the mutex; leaves the centre deaf when the socket cannot be made.
  void startListening() {
    listening = true;
    socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (socketFd < 0 || stopFd < 0) return;
    std::random_device random;
    socketName = fmt::format("{}.{:08x}{:08x}", ::getpid(), random(), random());
    const std::optional<sockaddr_un> address = addressIn(folderFd, socketName);
    if (!address || ::bind(socketFd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
      ::close(socketFd);
      socketFd = -1;
      return;
    }
    listener = std::thread([this] { listen(); });
  }

  void listen() {
    std::vector<char> buffer(stampBytes + maxNameBytes + 1);
    for (;;) {
      pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      for (;;) {
        const ssize_t n = ::recv(socketFd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
          if (errno == EINTR) continue;
          break;
        }
        const auto size = static_cast<std::size_t>(n);
        if (size <= stampBytes || size > stampBytes + maxNameBytes) continue;
        std::uint64_t stamp = 0;
        std::memcpy(&stamp, buffer.data(), stampBytes);
        deliver(std::string_view(buffer.data() + stampBytes, size - stampBytes), stamp);
      }
    }
  }

  void deliver(std::string_view name, std::uint64_t postedAt) {
    std::vector<std::uint64_t> targets;
    {
      std::lock_guard lock(mutex);
      for (const Entry& e : entries) {
        if (e.name == name && e.registeredAt <= postedAt) targets.push_back(e.id);
      }
    }
    // The registry calls an observer only while its handle stands, and a
    // reset on another thread waits for a call under way.
    for (const std::uint64_t id : targets) observers.notify(id);
  }

  // The socket refused the signal because no process holds it any more:
  // remove it, unless the entry has meanwhile become something else.
  void removeStale(const char* entry, const struct stat& seen) const {
    struct stat now {};
    if (::fstatat(folderFd, entry, &now, AT_SYMLINK_NOFOLLOW) == 0 && isOwnSocket(now) && now.st_dev == seen.st_dev &&
        now.st_ino == seen.st_ino) {
      ::unlinkat(folderFd, entry, 0);
    }
  }
};

NotifyCenter& NotifyCenter::shared() {
  static NotifyCenter* const center = [] {
    const std::optional<std::filesystem::path> runtime = userRuntimeDirectory();
    return new NotifyCenter(runtime ? *runtime / "notify" : std::filesystem::path());
  }();
  return *center;
}

NotifyCenter::NotifyCenter(const std::filesystem::path& folder) : state_(std::make_shared<State>()) {
  state_->folderFd = openPrivateFolder(folder);
}

NotifyCenter::~NotifyCenter() {
  state_->stopListening();
}

void NotifyCenter::post(std::string_view name) const {
  const int folderFd = state_->folderFd;
  if (folderFd < 0 || name.empty() || name.size() > maxNameBytes) return;
  std::string message(stampBytes, '\0');
  const std::uint64_t stamp = monotonicNanoseconds();
  std::memcpy(message.data(), &stamp, stampBytes);
  message.append(name);

  const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sender < 0) return;
  // A fresh descriptor of the folder: a listing has its own position, so
  // posts on several threads never disturb each other.
  const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!folder) {
    if (listing >= 0) ::close(listing);
    ::close(sender);
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !isOwnSocket(st)) continue;
    const std::optional<sockaddr_un> address = addressIn(folderFd, entry->d_name);
    if (!address) continue;
    ssize_t sent;
    do {
      sent = ::sendto(sender, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno == ECONNREFUSED) state_->removeStale(entry->d_name, st);
  }
  ::closedir(folder);
  ::close(sender);
}

Observation NotifyCenter::addObserver(std::string name, std::function<void()> callback) {
  State& state = *state_;
  std::lock_guard lock(state.mutex);
  if (state.folderFd >= 0 && !state.listening) state.startListening();
  const std::uint64_t id = ++state.nextID;
  state.entries.push_back({id, std::move(name), monotonicNanoseconds()});
  auto registration = std::make_shared<Observation>(state.observers.observe(id, std::move(callback)));
  std::weak_ptr<State> weak = state_;
  return Observation([weak, id, registration] {
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      std::erase_if(state->entries, [id](const State::Entry& e) { return e.id == id; });
    }
    registration->reset();
  });
}

}  // namespace vesk::platform
