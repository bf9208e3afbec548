#include "platform/core/MainQueue.hpp"

#include <cerrno>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

namespace vesk::platform {

MainQueue::MainQueue() : thread_(std::this_thread::get_id()) {}

// Notifying under the lock: once the lock is released the queue may already
// be gone (a test's queue ends as soon as the last outside work is done).
void MainQueue::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  wake_.notify_all();
}

void MainQueue::beginOutsideWork() {
  std::lock_guard lock(mutex_);
  ++outsideWork_;
}

void MainQueue::postEndingOutsideWork(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  --outsideWork_;
  wake_.notify_all();
}

std::optional<std::function<void()>> MainQueue::nextJob(bool waitForWork, bool untilStopped) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (untilStopped && stopRequested_) {
      stopRequested_ = false;
      return std::nullopt;
    }
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      return job;
    }
    if (!untilStopped && !(waitForWork && outsideWork_ > 0)) return std::nullopt;
    wake_.wait(lock);
  }
}

std::size_t MainQueue::runUntilIdle() {
  thread_ = std::this_thread::get_id();
  const CurrentScope scope(this);
  std::size_t count = 0;
  while (auto job = nextJob(true, false)) {
    (*job)();
    ++count;
  }
  return count;
}

void MainQueue::run() {
  thread_ = std::this_thread::get_id();
  const CurrentScope scope(this);
  while (auto job = nextJob(false, true)) (*job)();
}

void MainQueue::stop() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  wake_.notify_all();
}

bool MainQueue::isCurrentThread() const { return thread_.load() == std::this_thread::get_id(); }

MainQueue& MainQueue::shared() {
  static MainQueue queue;
  return queue;
}

void reportUnlessOnMainQueue(std::string_view source, int line) {
  if (MainQueue::shared().isCurrentThread()) return;
  const std::string report = fmt::format("{}:{}: expected to run on the main thread\n", source, line);
  while (::write(STDERR_FILENO, report.data(), report.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace vesk::platform
