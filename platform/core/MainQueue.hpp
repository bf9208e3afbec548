#pragma once

// The main queue: the serial executor that stands for the main thread. Every
// job runs on the one thread that runs the queue: the host's main thread in
// run(), a test's thread in runUntilIdle(). Models that belong to the main
// thread are touched only from its jobs (or from that thread between them),
// so they need no lock. Nothing run on the queue may block; blocking work
// goes through background().

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/core/Executor.hpp"

namespace vesk::platform {

class MainQueue : public Executor {
 public:
  // The queue's thread is the creating thread until some thread runs it.
  MainQueue();

  // Safe from any thread; jobs run in the order they were posted.
  void post(std::function<void()> job) override;
  void beginOutsideWork() override;
  void postEndingOutsideWork(std::function<void()> job) override;

  // For tests: runs jobs on the calling thread, those they post included,
  // until none is queued and no background work is still to post back.
  // Gives the number of jobs run. An exception thrown by a job leaves here;
  // the jobs after it stay queued.
  std::size_t runUntilIdle();

  // For the host's main thread: runs jobs as they come until stop().
  void run();
  // Makes run() return after its current job. Safe from any thread; a stop
  // asked before run() starts makes the next run() return at once.
  void stop();

  // True on the queue's thread: the one running it, else the last that ran
  // it, else the one that created it.
  bool isCurrentThread() const;

  // The process's main queue, run by the host's main thread.
  static MainQueue& shared();

 private:
  std::optional<std::function<void()>> nextJob(bool waitForWork, bool untilStopped);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t outsideWork_ = 0;
  bool stopRequested_ = false;
  std::atomic<std::thread::id> thread_;
};

// For code that belongs to the main thread. On the shared queue's thread it
// does nothing; on any other thread it writes one line to standard error,
// "<source>:<line>: expected to run on the main thread", and returns, and the
// caller carries on as it would there. Every call off that thread writes
// exactly one line, so code that checks once each time it is built reports
// each build made elsewhere once. Safe from any thread: the line goes out in
// one write, so lines from several threads never interleave. The shared queue
// must exist before another thread calls this, or that thread becomes its.
void reportUnlessOnMainQueue(std::string_view source, int line);

// Runs `fn` on the main queue and gives its result (or rethrows its error).
// On the queue's thread it runs at once; from any other thread it is posted
// and the caller blocks until the queue's thread runs it, so that thread must
// be running the queue (the host's main thread always is).
template <class F>
std::invoke_result_t<F&> runSynchronously(MainQueue& queue, F fn) {
  using R = std::invoke_result_t<F&>;
  if (queue.isCurrentThread()) return fn();

  struct Rendezvous {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
  } rendezvous;

  queue.post([&rendezvous, &fn] {
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
      } else {
        rendezvous.value.emplace(fn());
      }
    } catch (...) {
      rendezvous.error = std::current_exception();
    }
    std::lock_guard lock(rendezvous.mutex);
    rendezvous.finished = true;
    rendezvous.done.notify_one();
  });

  std::unique_lock lock(rendezvous.mutex);
  rendezvous.done.wait(lock, [&rendezvous] { return rendezvous.finished; });
  if (rendezvous.error) std::rethrow_exception(rendezvous.error);
  if constexpr (!std::is_void_v<R>) return std::move(*rendezvous.value);
}

}  // namespace vesk::platform
