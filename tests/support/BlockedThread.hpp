#pragma once

// Whether a thread of this process sleeps in the kernel (waiting on a lock
// or a condition), read from /proc: how a test tells that a call is held
// waiting for another, without a sleep or a timeout.

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

namespace vesk::testing {

inline bool isBlocked(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'S' || line[close + 2] == 'D');
}

// An end (an owner's destruction, say) run on a thread of its own, which
// tells when it has begun, whether it is blocked and when it has returned.
class EndOnAnotherThread {
 public:
  template <class End>
  explicit EndOnAnotherThread(End end)
      : thread_([this, end = std::move(end)]() mutable {
          ender_ = ::gettid();
          begun_ = true;
          end();
          returned_ = true;
        }) {}
  ~EndOnAnotherThread() { join(); }

  // True once the end waits (its thread blocked) or has returned.
  bool waitingOrReturned() const { return begun_ && (returned_ || isBlocked(ender_)); }
  bool returned() const { return returned_; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<pid_t> ender_{0};
  std::atomic<bool> begun_{false};
  std::atomic<bool> returned_{false};
  std::thread thread_;
};

}  // namespace vesk::testing
