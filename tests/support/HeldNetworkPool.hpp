#pragma once

// Every thread the network pool may ever have, each held by a job of this
// holder until release(): a job posted to the pool meanwhile waits in its
// queue, posted but not run. How a test stops work between its posting and
// its running. The pool keeps the threads it grew for this, as it keeps all
// of its threads. Jobs posted before the holder, still running, would take
// threads it counts on: hold the pool while it is quiet.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/core/Background.hpp"

namespace vesk::testing {

class HeldNetworkPool {
 public:
  HeldNetworkPool() {
    for (std::size_t i = 0; i < platform::BackgroundPool::networkThreadLimit; ++i) {
      platform::BackgroundPool::network().post([shared = shared_] { shared->hold(); });
    }
  }
  ~HeldNetworkPool() { release(); }
  HeldNetworkPool(const HeldNetworkPool&) = delete;
  HeldNetworkPool& operator=(const HeldNetworkPool&) = delete;

  // True once every thread of the pool is held; false when that has not
  // happened within ten seconds.
  bool holding() const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::seconds(10), [this] {
      return shared_->held == platform::BackgroundPool::networkThreadLimit;
    });
  }

  // Lets every thread go back to the pool's queue.
  void release() {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->released = true;
    }
    shared_->changed.notify_all();
  }

 private:
  // Shared with the holding jobs, which may outlast the holder by a moment.
  struct Shared {
    void hold() {
      std::unique_lock lock(mutex);
      ++held;
      changed.notify_all();
      changed.wait(lock, [this] { return released; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t held = 0;
    bool released = false;
  };

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vesk::testing
