#include "platform/core/Background.hpp"

#include <algorithm>

namespace vesk::platform {

BackgroundPool::BackgroundPool(std::size_t threadCount, std::size_t maximumThreadCount)
    : maximumThreadCount_(std::max(threadCount, maximumThreadCount)) {
  std::lock_guard lock(mutex_);
  threads_.reserve(threadCount);
  for (std::size_t i = 0; i < threadCount; ++i) startThreadLocked();
}

BackgroundPool::~BackgroundPool() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void BackgroundPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // A thread woken for an earlier job still counts as idle until it takes
    // one, so compare the queue with the idle threads, not with zero.
    if (jobs_.size() > idle_ && threads_.size() < maximumThreadCount_ && !stopping_) {
      try {
        startThreadLocked();
      } catch (...) {
        // A post that throws leaves no job behind: its poster goes on with
        // the error and may free what the job would have used (a waiting
        // coroutine's frame) before a busy thread came to run it.
        jobs_.pop_back();
        throw;
      }
    }
  }
  wake_.notify_one();
}

std::size_t BackgroundPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

// A new thread counts as idle from the start, so that jobs posted before it
// runs do not start more threads than they need.
void BackgroundPool::startThreadLocked() {
  // Counted once it exists (it waits for the lock held here), so a thread
  // that could not be started is not counted.
  threads_.emplace_back([this] { work(); });
  ++idle_;
}

void BackgroundPool::work() {
  const CurrentScope scope(this);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    ++idle_;
  }
}

BackgroundPool& BackgroundPool::shared() {
  static BackgroundPool pool(4);
  return pool;
}

BackgroundPool& BackgroundPool::network() {
  static BackgroundPool* const pool = new BackgroundPool(0, networkThreadLimit);
  return *pool;
}

}  // namespace vesk::platform
